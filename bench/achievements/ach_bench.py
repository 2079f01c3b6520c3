#!/usr/bin/python3
"""What the achievements window costs: CPU and resident memory of the program at
rest (the baseline), with the window open at rest (fireflies drifting), during a
celebration of all 29 medals, and after the window closed; and the frame rate
the fireflies reach.

On a private Xvfb and session bus, roamwise (the release build by default) runs
with a history that has earned all 29 medals, none of them seen yet, so the
first ShowAchievements opens the window on the All tab and celebrates all 29.
CPU is the process's user + system time from /proc/PID/stat over each span, as a
share of one core; memory is VmRSS read at the end of each span. Frames are
counted from Qt's render-loop log (qt.scenegraph.time.renderloop).

usage: ach_bench.py [--roamwise PATH] [--seconds 10]
"""

import argparse
import datetime
import json
import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from test_achievements import ALL_IDS, show_achievements, wait_windows
from xdesktop import TWO_MONITORS, Desktop

FRAME = re.compile(r"Frame rendered with 'software' renderloop")
TICK = os.sysconf("SC_CLK_TCK")


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def frames(log_path):
    with open(log_path, errors="replace") as f:
        return sum(1 for line in f if FRAME.search(line))


def span(program, log_path, seconds):
    """CPU share of one core, frames per second and VmRSS over the next seconds."""
    cpu0, frames0, t0 = cpu_seconds(program.pid), frames(log_path), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return ((cpu_seconds(program.pid) - cpu0) / elapsed,
            (frames(log_path) - frames0) / elapsed, rss_mib(program.pid))


def seed(desktop, home):
    today = datetime.date.today()
    days = {(today - datetime.timedelta(days=i)).isoformat(): 2500.0 for i in range(420)}
    earned = {id: (today - datetime.timedelta(days=3 + i)).isoformat()
              for i, id in enumerate(ALL_IDS)}
    config = desktop.program_env(home)["XDG_CONFIG_HOME"]
    os.makedirs(os.path.join(config, "Roamwise"), exist_ok=True)
    with open(os.path.join(config, "Roamwise", "defaults.json"), "w") as f:
        json.dump({"metersByDay": days, "achievementsEarned": earned, "achievementsSeen": [],
                   "lang": "en", "loginItemAutoSet": True}, f)


def main():
    parser = argparse.ArgumentParser()
    root = os.path.join(HERE, "..", "..")
    parser.add_argument("--roamwise", default=os.path.join(root, "build/release/main/roamwise"))
    parser.add_argument("--seconds", type=float, default=10)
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
        desktop.run_tool(["xdotool", "mousemove", "5", "1075"])
        time.sleep(2)
        rows = [("program at rest, no window (baseline)", *span(program, log_path, args.seconds))]

        show_achievements(desktop)
        wait_windows(desktop, "en", 1)
        # All 29 reveal over 6.7 s, the last burst ends at 9.1 s, the confetti
        # lives until 10 s.
        rows.append(("window open, celebrating 29 medals", *span(program, log_path, 9)))
        time.sleep(3)
        rows.append(("window open at rest (fireflies)", *span(program, log_path, args.seconds)))

        (window,) = wait_windows(desktop, "en", 1)
        desktop.run_tool(["xdotool", "windowfocus", "--sync", window])
        desktop.run_tool(["xdotool", "key", "Escape"])
        wait_windows(desktop, "en", 0)
        time.sleep(2)
        rows.append(("window closed", *span(program, log_path, args.seconds)))

        program.send_signal(signal.SIGTERM)
        program.wait(timeout=30)

    base_cpu, _, base_rss = rows[0][1:]
    print(f"{'state':40} {'CPU % core':>10} {'frames/s':>9} {'VmRSS MiB':>10}")
    for name, cpu, fps, rss in rows:
        print(f"{name:40} {100 * cpu:10.1f} {fps:9.1f} {rss:10.1f}")
    print("against the baseline:")
    for name, cpu, fps, rss in rows[1:]:
        print(f"  {name:38} CPU +{100 * (cpu - base_cpu):.1f} points of a core, "
              f"VmRSS x{rss / base_rss:.2f} ({rss - base_rss:+.1f} MiB)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
