#!/usr/bin/python3
"""What the remark bubble costs: resident memory at rest, with a bubble up, after
it left, and after --bubbles more; and the same for the achievements window
opened and closed --cycles times, which the issue of window growth is about.

On a private Xvfb and session bus, roamwise (the release build by default) runs in
a fresh home. A bubble is asked for with LiveDemo after a short XTEST movement
(the demonstration waits for the pointer to pause); it leaves on its own after
3 s. VmRSS from /proc/PID/status, 1.5 s after each step.

usage: bubble_bench.py [--roamwise PATH] [--xmove PATH] [--bubbles 10] [--cycles 20]
"""

import argparse
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from test_bubble import call, wait_bubbles
from xdesktop import TWO_MONITORS, Desktop, rss_mib


def windows_named(desktop, name):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    return done.stdout.split()


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out")
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser()
    root = os.path.join(HERE, "..", "..")
    parser.add_argument("--roamwise", default=os.path.join(root, "build/release/main/roamwise"))
    parser.add_argument("--xmove", default=os.path.join(root, "build/debug/tests/e2e/xmove"))
    parser.add_argument("--bubbles", type=int, default=10)
    parser.add_argument("--cycles", type=int, default=20)
    args = parser.parse_args()
    rows = []

    with Desktop(TWO_MONITORS) as desktop:
        program = desktop.spawn([os.path.abspath(args.roamwise)], env=desktop.program_env("b"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        desktop.wait_until_counting(program, 60)

        def settle(name):
            time.sleep(1.5)
            rows.append((name, rss_mib(program.pid)))

        def bubble():
            subprocess.run([os.path.abspath(args.xmove), "path", "300,300", "400,420"],
                           env=desktop.tool_env(), capture_output=True, check=True)
            call(desktop, "LiveDemo")
            if not wait_bubbles(desktop, 1, 10):
                raise RuntimeError("no bubble")

        settle("at rest")
        bubble()
        settle("bubble up")
        wait_bubbles(desktop, 0, 10)
        settle("bubble gone")
        for _ in range(args.bubbles):
            bubble()
            wait_bubbles(desktop, 0, 10)
        settle(f"after {args.bubbles} more bubbles")

        def achievements(open_):
            if open_:
                call(desktop, "ShowAchievements")
            else:
                for window in windows_named(desktop, "^Achievements$"):
                    desktop.run_tool(["xdotool", "windowfocus", "--sync", window])
                    desktop.run_tool(["xdotool", "key", "Escape"])
            wait_for(lambda: bool(windows_named(desktop, "^Achievements$")) == open_)

        achievements(True)
        settle("achievements open")
        achievements(False)
        settle("achievements closed")
        for _ in range(args.cycles):
            achievements(True)
            time.sleep(0.5)
            achievements(False)
        settle(f"after {args.cycles} more open-and-close cycles")

        program.send_signal(signal.SIGTERM)
        program.wait(timeout=30)

    base = rows[0][1]
    print(f"{'state':45} {'VmRSS MiB':>10} {'x rest':>7}")
    for name, value in rows:
        print(f"{name:45} {value:10.1f} {value / base:7.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
