#!/usr/bin/python3
"""Roamwise as a Wayland client against Roamwise as an X11 client, in one run.

Each session is private: Xvfb (one 1280x800 screen) or a headless Weston (1280x800,
software rendering), each with its own session bus. In each, roamwise (the
release build by default) is started --starts times in a fresh home; a start
lasts from just before exec until the program answers its Title over D-Bus. The
last start stays: VmRSS and RssAnon 5 s after it answered (at rest, tray only), and
again 3 s after ShowChart (the windows module and the chart loaded and drawn).

The X11 run reads the pointer from the X server, as on an X11 desktop; the
Wayland run reads the pointer devices through libinput, as in a Wayland session
(there are none on this machine, so it says so and waits for one). Weston's
headless output has no seat, so the Wayland run asks Qt for no input method.

usage: session_bench.py [--roamwise PATH] [--starts 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from xdesktop import Desktop, Failure  # noqa: E402

ONE_SCREEN = [("ONLY", (0, 0, 1280, 800), 300, 190)]
READY_SECONDS = 60


def status(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["RssAnon"].split()[0]) / 1024


def start(desktop, roamwise, home, tag, extra_env):
    env = desktop.program_env(home)
    env.update(extra_env)
    with desktop.log(f"roamwise-{tag}.log") as log:
        began = time.monotonic()
        program = desktop.spawn([roamwise], env=env, stdout=log, stderr=log)
    while desktop.title() is None:
        if program.poll() is not None:
            raise Failure(f"{tag}: exit code {program.returncode} at start")
        if time.monotonic() - began > READY_SECONDS:
            raise Failure(f"{tag}: no answer on the bus")
        time.sleep(0.005)
    return program, time.monotonic() - began


def stop(program):
    program.terminate()
    program.wait(timeout=30)


def measure(desktop, roamwise, name, starts, extra_env):
    times = []
    program = None
    for n in range(starts):
        program, seconds = start(desktop, roamwise, f"{name}-{n}", f"{name}-{n}", extra_env)
        times.append(seconds)
        if n + 1 < starts:
            stop(program)
    time.sleep(5)
    rest = status(program.pid)
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=app.roamwise.Roamwise",
                    "/app/roamwise/Roamwise", "app.roamwise.Roamwise.ShowChart"],
                   env=desktop.tool_env(), capture_output=True, check=True, timeout=30)
    time.sleep(3)
    chart = status(program.pid)
    stop(program)
    return {"name": name, "times": times, "rest": rest, "chart": chart}


def main():
    build = os.path.join(HERE, "..", "..", "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--roamwise", default=os.path.join(build, "main", "roamwise"))
    parser.add_argument("--starts", type=int, default=5)
    args = parser.parse_args()
    roamwise = os.path.abspath(args.roamwise)
    rows = []
    try:
        with Desktop(ONE_SCREEN, "1280x800") as x11:
            rows.append(measure(x11, roamwise, "x11", args.starts, {}))
        wayland = Desktop(ONE_SCREEN)
        try:
            wayland.start_weston()
            wayland.start_bus()
            rows.append(measure(wayland, roamwise, "wayland", args.starts,
                                {"QT_IM_MODULE": "none"}))
        except Exception:
            wayland.dump_logs()
            raise
        finally:
            wayland.close()
    except Failure as failure:
        print(f"session_bench: {failure}", file=sys.stderr)
        return 1

    base = rows[0]
    print(f"{os.cpu_count()} cores; {args.starts} starts each; ratios against x11")
    print(f"{'session':<9}{'start ms':>9}{'range':>12}{'ratio':>7}{'rest RSS':>10}{'ratio':>7}"
          f"{'anon':>7}{'chart RSS':>11}{'ratio':>7}{'anon':>7}")
    for r in rows:
        start_ms = 1000 * statistics.median(r["times"])
        span = f"{1000 * min(r['times']):.0f}..{1000 * max(r['times']):.0f}"
        print(f"{r['name']:<9}{start_ms:>9.0f}{span:>12}"
              f"{start_ms / (1000 * statistics.median(base['times'])):>7.2f}"
              f"{r['rest'][0]:>10.1f}{r['rest'][0] / base['rest'][0]:>7.2f}{r['rest'][1]:>7.1f}"
              f"{r['chart'][0]:>11.1f}{r['chart'][0] / base['chart'][0]:>7.2f}"
              f"{r['chart'][1]:>7.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
