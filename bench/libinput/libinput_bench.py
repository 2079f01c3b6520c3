#!/usr/bin/python3
"""CPU that reading a pointer device costs, under 1000 device events a second.

Runs under umockdev-wrapper: the mouse is umockdev's, replaying a recording of
1000 reports a second (10 pixels right or left each, so the pointer stays on
the left monitor) for --seconds. On a private Xvfb (two RandR monitors) and a
private session bus, each subject in turn is given a freshly plugged-in mouse
and started; over the recording, its CPU (user + system, from /proc/PID/stat)
is measured in percent of one core. Subjects:

  floor     a Qt program that reads the device with libinput and does nothing more
  roamwise  the program (release build), --pointer=libinput on that device

Ratios are against the floor measured in the same run.

usage: umockdev-wrapper libinput_bench.py --roamwise PATH --floor PATH --shim PATH
                                          [--seconds 15] [--repeat 3]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from umockbed import Testbed, spin, udev_script  # noqa: E402
from xdesktop import Desktop, Failure  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
# How long a subject is given to settle after its start before the mouse moves.
SETTLE_SECONDS = 3.0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(desktop, bed, number, name, argv, seconds, shim):
    steps = ([10] * 50 + [-10] * 50) * int(seconds * 10)
    syspath = bed.plug_mouse(number)
    bed.announce(syspath, "add")
    env = desktop.program_env("home-" + name + str(number))
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise"), exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"), "w") as f:
        json.dump({"pointerAccel": {"profile": "flat"}, "liveCursor": False}, f)
    env.update(bed.env(shim))
    env.pop("ASAN_OPTIONS", None)
    started = time.monotonic()
    with desktop.log(f"{name}{number}.err") as err:
        process = desktop.spawn(udev_script() + argv + [f"/dev/input/event{number}"], env=env,
                                stdout=subprocess.PIPE, stderr=err)
    if name == "floor":
        if b"ready" not in process.stdout.readline():
            raise Failure("the floor did not start")
    else:
        deadline = time.monotonic() + 30
        while desktop.title() is None:
            if process.poll() is not None or time.monotonic() > deadline:
                raise Failure(f"roamwise did not start ({process.poll()})")
            spin(0.1)
    # Both are up and idle now, with the device open: only the events are measured.
    spin(max(0.0, started + SETTLE_SECONDS - time.monotonic()))
    bed.move(number, steps, interval=0.001, lead=0.2)
    t0, c0 = time.monotonic(), cpu_seconds(process.pid)
    spin(seconds + 0.6)
    t1, c1 = time.monotonic(), cpu_seconds(process.pid)
    extra = ""
    if name == "roamwise":
        out = desktop.run_tool(["dbus-send", "--session", "--print-reply",
                                "--dest=app.roamwise.Roamwise", "/app/roamwise/Roamwise",
                                "org.freedesktop.DBus.Properties.Get",
                                "string:app.roamwise.Roamwise", "string:TodayMeters"])
        extra = f"  booked {float(out.split('double')[1].split()[0]):.3f} m"
    process.terminate()
    out, _ = process.communicate(timeout=30)
    if name == "floor":
        extra = "  " + out.decode().strip()
    bed.unplug(syspath)
    return 100 * (c1 - c0) / (t1 - t0), extra


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--roamwise", default=os.path.join(ROOT, "build/release/main/roamwise"))
    parser.add_argument("--floor", default=os.path.join(
        ROOT, "build/release/bench/libinput/libinput_floor"))
    parser.add_argument("--shim", default=os.path.join(
        ROOT, "build/release/bench/libinput/fstatshim.so"))
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    ratios = []
    with Desktop() as desktop:
        bed = Testbed(desktop.dir)
        number = 9
        for round_ in range(args.repeat):
            results = {}
            for name, argv in (("floor", [args.floor]),
                               ("roamwise", [args.roamwise, "--pointer=libinput",
                                             "--pointer-device"])):
                results[name] = measure(desktop, bed, number, name, argv, args.seconds,
                                        args.shim)
                number += 2 if number + 2 != 10 else 3
            floor, roamwise = results["floor"][0], results["roamwise"][0]
            ratios.append(roamwise / floor if floor > 0 else float("inf"))
            print(f"round {round_ + 1}: floor {floor:.2f} %{results['floor'][1]}; "
                  f"roamwise {roamwise:.2f} %{results['roamwise'][1]}; "
                  f"x{ratios[-1]:.2f}")
    print(f"roamwise / floor: median x{statistics.median(ratios):.2f}, "
          f"range x{min(ratios):.2f}-x{max(ratios):.2f} over {len(ratios)} rounds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
