#!/usr/bin/python3
"""What the chart window costs: resident memory with it open, after it closed,
after 20 open-and-close cycles, and the frames of a period switch.

On a private Xvfb and session bus, roamwise (the release build by default) runs
with a seeded two-year history. Memory is VmRSS from /proc/PID/status, read
1.5 s after each step. Frames are Qt's own render-loop timings
(qt.scenegraph.time.renderloop): for each switch between periods (a click on the
picker) the frames drawn in the following second; reported are the slowest
frame's render time and the longest gap between two frames (frameDelta)
after the first (the lens travelling while the new bars are shown).

usage: chart_bench.py [--roamwise PATH] [--cycles 20]
"""

import argparse
import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from test_chart import chart_windows, geometry, picker_point, seed, show_chart, wait_windows
from xdesktop import TWO_MONITORS, Desktop, rss_mib

FRAME = re.compile(r"Frame rendered with 'software' renderloop in (\d+)ms.*frameDelta=(\d+)")


def close_chart(desktop):
    (window,) = chart_windows(desktop)
    desktop.run_tool(["xdotool", "windowfocus", "--sync", window])
    desktop.run_tool(["xdotool", "key", "Escape"])
    wait_windows(desktop, 0)


def main():
    parser = argparse.ArgumentParser()
    root = os.path.join(HERE, "..", "..")
    parser.add_argument("--roamwise", default=os.path.join(root, "build/release/main/roamwise"))
    parser.add_argument("--cycles", type=int, default=20)
    args = parser.parse_args()

    with Desktop(TWO_MONITORS) as desktop:
        seed(desktop, "bench")
        env = desktop.program_env("bench")
        env["QT_LOGGING_RULES"] = "qt.scenegraph.time.renderloop=true"
        log_path = os.path.join(desktop.dir, "roamwise.log")
        with open(log_path, "wb") as log:
            program = desktop.spawn([os.path.abspath(args.roamwise)], env=env, stdout=log,
                                    stderr=log)
        desktop.wait_until_counting(program, 60)
        time.sleep(1.5)
        rows = [("at rest, no window yet", rss_mib(program.pid))]

        show_chart(desktop)
        (window,) = wait_windows(desktop, 1)
        time.sleep(1.5)
        rows.append(("chart open (week)", rss_mib(program.pid)))

        frame = geometry(desktop, window)
        switches = []
        for index in (3, 4, 0, 2, 1, 3, 4, 0, 2, 1):
            with open(log_path) as f:
                before = len(f.read().splitlines())
            x, y = picker_point(frame, index)
            desktop.run_tool(["xdotool", "mousemove", str(x), str(y), "click", "1"])
            time.sleep(1.0)
            with open(log_path) as f:
                lines = f.read().splitlines()[before:]
            frames = [tuple(int(v) for v in m.groups()) for m in map(FRAME.search, lines) if m]
            # The first frame's gap includes the idle time before the click; the
            # frames after it are the lens travelling, drawn while the new bars settle.
            if len(frames) > 1:
                switches.append((max(r for r, _ in frames), max(d for _, d in frames[1:])))
        rows.append(("chart open, after 10 period switches", rss_mib(program.pid)))

        close_chart(desktop)
        time.sleep(1.5)
        rows.append(("chart closed", rss_mib(program.pid)))
        for _ in range(args.cycles):
            show_chart(desktop)
            wait_windows(desktop, 1)
            time.sleep(0.3)
            close_chart(desktop)
        time.sleep(1.5)
        rows.append((f"after {args.cycles} more open-and-close cycles", rss_mib(program.pid)))

        program.send_signal(signal.SIGTERM)
        program.wait(timeout=30)

    print(f"{'state':45} {'VmRSS MiB':>10}")
    for name, value in rows:
        print(f"{name:45} {value:10.1f}")
    grow = rows[-1][1] - rows[-2][1]
    print(f"growth over the cycles: {grow:+.1f} MiB; open vs rest: x{rows[1][1] / rows[0][1]:.2f}")
    if switches:
        render = sorted(r for r, _ in switches)
        gap = sorted(d for _, d in switches)
        print(f"period switch ({len(switches)}): slowest frame render {render[-1]} ms "
              f"(median {render[len(render) // 2]} ms); longest gap between the frames of "
              f"its animation {gap[-1]} ms (median {gap[len(gap) // 2]} ms; 16-17 ms is one "
              f"frame at 60 Hz)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
