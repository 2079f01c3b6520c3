#!/usr/bin/python3
"""How long the program takes to start, and what it weighs, as its history grows.

On a private Xvfb and session bus, roamwise (the release build by default) is
started --starts times with each defaults file below, in a fresh home; a start
lasts from just before exec until the program answers its Title over D-Bus (it
goes on the bus once its history is loaded and the pointer is listened to).
VmRSS is read 2 s later.

  empty       no defaults file
  ten years   3650 days of history and two days of hours (what ten years of use
              leave), about 100 kB
  ten years + 100 MB
              the same, plus a 100 MB value under a key the program does not
              know (another version's leftovers, a hand edit)

Ratios are against the empty start of the same run.

usage: big_start.py [--roamwise PATH] [--starts 3]
"""

import argparse
import datetime
import json
import os
import random
import signal
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from xdesktop import TWO_MONITORS, Desktop


def ten_years():
    random.seed(10)
    today = datetime.date.today()
    days = {(today - datetime.timedelta(days=i)).isoformat(): round(random.uniform(0, 5000), 3)
            for i in range(3650)}
    hours = {(today - datetime.timedelta(days=i)).isoformat():
             [round(random.uniform(0, 300), 3) for _ in range(24)] for i in range(2)}
    return {"metersByDay": days, "metersByHour": hours, "lang": "en", "loginItemAutoSet": True}


def write_defaults(desktop, home, content):
    config = os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(config, exist_ok=True)
    path = os.path.join(config, "defaults.json")
    if content is not None:
        with open(path, "w") as f:
            json.dump(content, f)
    return path


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def start_once(desktop, roamwise, home):
    began = time.monotonic()
    program = desktop.spawn([roamwise], env=desktop.program_env(home),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop.wait_until_counting(program, 300)
    took = time.monotonic() - began
    time.sleep(2)
    rss = rss_mib(program.pid)
    program.send_signal(signal.SIGTERM)
    program.wait(timeout=120)
    return took, rss


def main():
    parser = argparse.ArgumentParser()
    root = os.path.join(HERE, "..", "..")
    parser.add_argument("--roamwise", default=os.path.join(root, "build/release/main/roamwise"))
    parser.add_argument("--starts", type=int, default=3)
    args = parser.parse_args()
    roamwise = os.path.abspath(args.roamwise)

    history = ten_years()
    big = dict(history, leftovers="x" * (100 << 20))
    cases = [("empty", None), ("ten years", history), ("ten years + 100 MB", big)]
    rows = []
    with Desktop(TWO_MONITORS) as desktop:
        for n, (name, content) in enumerate(cases):
            times, sizes = [], []
            for i in range(args.starts):
                home = f"h{n}-{i}"
                path = write_defaults(desktop, home, content)
                size = os.path.getsize(path) if content is not None else 0
                took, rss = start_once(desktop, roamwise, home)
                times.append(took)
                sizes.append(rss)
            print(name, times, sizes, flush=True)
            rows.append((name, size, statistics.median(times), min(times), max(times),
                         statistics.median(sizes)))
    base = rows[0][2]
    print(f"{'defaults':22} {'file MB':>8} {'start s (median, range)':>26} {'x empty':>8} "
          f"{'VmRSS MiB':>10}")
    for name, size, median, low, high, rss in rows:
        print(f"{name:22} {size / 1e6:8.1f} {median:10.3f} ({low:.3f}-{high:.3f}) {'':>2} "
              f"{median / base:8.2f} {rss:10.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
