#!/usr/bin/python3
"""What the menu panel costs: the time from ToggleMenu to the panel on screen,
the first time (which loads the windows module and starts Qt Quick) and later,
and the resident memory with the panel open against the program at rest.

On a private Xvfb and session bus, with trayer as the tray host, roamwise (the
release build by default) runs with a day's distance. Times:

  open       from just before dbus-send is started with ToggleMenu until the X
             server maps the panel's window, as mapwatch (an X client listening
             to the root window) sees it. Includes starting dbus-send.
  baseline   the same dbus-send started for a property read (Title) until it
             has its answer: what a D-Bus request costs by itself, the floor of
             "open".

Each later open follows Escape, the unmap, and a pause past the menu's guard.
Memory is VmRSS from /proc/PID/status, read 1.5 s after each step: at rest
before any window, with the panel open the first time, closed again, and open
and closed after --opens cycles.

usage: menu_bench.py [--roamwise PATH] [--mapwatch PATH] [--opens 20]
"""

import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from xdesktop import BUS_NAME, TWO_MONITORS, Desktop, rss_mib

MENU = "Roamwise menu"


def dbus_argv(member):
    base = ["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
            "/app/roamwise/Roamwise"]
    if member == "Title":
        return base + ["org.freedesktop.DBus.Properties.Get", "string:app.roamwise.Roamwise",
                       "string:Title"]
    return base + [f"app.roamwise.Roamwise.{member}"]


class MapWatch:
    def __init__(self, desktop, path):
        self.process = desktop.spawn([path], env=desktop.tool_env(), stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        if self.process.stdout.readline().strip() != "ready":
            raise SystemExit("mapwatch did not start")

    def wait(self, kind, name=None, window=None, seconds=30):
        """Monotonic ns and id of the next event of kind ("map", "unmap") for a window
        so named, or with that id (a window on its way out may have lost its name)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                raise SystemExit("mapwatch ended")
            parts = line.rstrip("\n").split(" ", 3)
            parts += [""] * (4 - len(parts))
            if parts[0] == kind and (parts[2] == window or (name and parts[3] == name)):
                return int(parts[1]), parts[2]
        raise SystemExit(f"no {kind} of {name!r} within {seconds} s")


def timed_open(desktop, watch):
    start = time.monotonic_ns()
    done = subprocess.run(dbus_argv("ToggleMenu"), env=desktop.tool_env(), capture_output=True)
    if done.returncode != 0:
        raise SystemExit("ToggleMenu failed: " + done.stderr.decode())
    mapped, window = watch.wait("map", name=MENU)
    return (mapped - start) / 1e6, window


def close(desktop, watch, window):
    desktop.run_tool(["xdotool", "key", "Escape"])
    watch.wait("unmap", window=window)
    time.sleep(0.5)


def dbus_round_trip(desktop):
    start = time.monotonic_ns()
    subprocess.run(dbus_argv("Title"), env=desktop.tool_env(), capture_output=True, check=True)
    return (time.monotonic_ns() - start) / 1e6


def main():
    parser = argparse.ArgumentParser()
    root = os.path.join(HERE, "..", "..")
    parser.add_argument("--roamwise", default=os.path.join(root, "build/release/main/roamwise"))
    parser.add_argument("--mapwatch",
                        default=os.path.join(root, "build/release/bench/menu/mapwatch"))
    parser.add_argument("--opens", type=int, default=20)
    args = parser.parse_args()

    with Desktop(TWO_MONITORS) as desktop:
        desktop.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                       "--height", "32", "--SetDockType", "true"], env=desktop.tool_env(),
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = desktop.program_env("bench")
        os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise"))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"), "w") as f:
            json.dump({"lang": "en", "loginItemAutoSet": True,
                       "metersByDay": {datetime.date.today().isoformat(): 1234.0}}, f)
        program = desktop.spawn([os.path.abspath(args.roamwise)], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        desktop.wait_until_counting(program, 60)
        watch = MapWatch(desktop, os.path.abspath(args.mapwatch))
        time.sleep(1.5)
        memory = [("at rest, no window yet", rss_mib(program.pid))]
        baseline = [dbus_round_trip(desktop) for _ in range(10)]

        first, window = timed_open(desktop, watch)
        time.sleep(1.5)
        memory.append(("panel open, first time", rss_mib(program.pid)))
        close(desktop, watch, window)
        time.sleep(1.0)
        memory.append(("panel closed again", rss_mib(program.pid)))

        later = []
        for _ in range(args.opens):
            took, window = timed_open(desktop, watch)
            later.append(took)
            close(desktop, watch, window)
        baseline += [dbus_round_trip(desktop) for _ in range(10)]
        _, window = timed_open(desktop, watch)
        time.sleep(1.5)
        memory.append((f"panel open after {args.opens} more openings", rss_mib(program.pid)))
        close(desktop, watch, window)
        time.sleep(1.0)
        memory.append((f"closed after {args.opens} more openings", rss_mib(program.pid)))

        program.terminate()
        program.wait(timeout=30)

    floor = statistics.median(baseline)
    typical = statistics.median(later)
    print(f"D-Bus request alone (baseline): median {floor:.1f} ms over {len(baseline)}")
    print(f"first open:  {first:7.1f} ms  = {first / floor:5.1f} x baseline, "
          f"{first / typical:5.1f} x a later open")
    print(f"later opens: {typical:7.1f} ms median ({min(later):.1f} to {max(later):.1f}) "
          f"= {typical / floor:5.1f} x baseline")
    rest = memory[0][1]
    print()
    for name, mib in memory:
        print(f"{name:40s} {mib:7.1f} MiB  {mib / rest:5.2f} x at rest")
    return 0


if __name__ == "__main__":
    sys.exit(main())
