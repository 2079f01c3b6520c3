#!/usr/bin/python3
"""What counting KWin's own cursor costs: the program's CPU and wake-ups, and the
extra CPU the feed's script costs KWin, under a steady stream of pointer motion
and at rest.

On a private Xvfb and session bus, a nested kwin_wayland (a plain copy of the
binary, as tests/e2e/test_kwin.py runs it) takes the X pointer over its window as
its own. Each round, for each rate: KWin alone, then KWin with the program counting
its cursor (--pointer=kwin, drawn offscreen so that it needs no window), the
pointer driven by `xmove rate HZ SECONDS` round a circle inside KWin's output.
Over exactly the time xmove runs, CPU (user + system of all threads, from
/proc/PID/stat) in percent of one core, and wake-ups (voluntary and involuntary
context switches) per second. At rest: the program's CPU and wake-ups per minute
over --rest-seconds with KWin running and no motion.

Columns: KWin's CPU alone and with the feed, and the feed's extra share of KWin
(the difference, and the ratio of the two); the program's CPU, its ratio to
KWin's own CPU alone (the compositor drawing the same motion), and its wake-ups;
the metres booked against the path's length at the program's metres per pixel.

usage: kwin_bench.py [--roamwise PATH] [--xmove PATH] [--hz 125,1000]
                     [--seconds 20] [--rest-seconds 30] [--repeat 1]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from xdesktop import Desktop, Failure  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
WIDTH, HEIGHT = 1000, 700
SOCKET = "wayland-roamwise-bench"
PLUGIN = "roamwise-pointer-feed"
CIRCLE = "500,350,250"
MONITOR = [("KWIN", (0, 0, 1280, 800), 340, 212)]


def cpu_seconds(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / TICKS


def wakeups(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def sample(pids):
    return {pid: (cpu_seconds(pid), wakeups(pid), time.monotonic()) for pid in pids}


def rates(before, after):
    """Per pid: CPU in percent of a core and wake-ups per second between samples."""
    out = {}
    for pid, (cpu0, wake0, t0) in before.items():
        cpu1, wake1, t1 = after[pid]
        out[pid] = (100 * (cpu1 - cpu0) / (t1 - t0), (wake1 - wake0) / (t1 - t0))
    return out


def bus(desktop, *args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)


def start_kwin(desktop, binary):
    env = desktop.tool_env()
    env["XDG_RUNTIME_DIR"] = desktop.kwin_runtime
    env["HOME"] = os.path.join(desktop.dir, "kwin-home")
    os.makedirs(env["HOME"], exist_ok=True)
    with desktop.log("kwin.log") as log:
        kwin = desktop.spawn([binary, "--no-lockscreen", "--x11-display", env["DISPLAY"],
                              "--width", str(WIDTH), "--height", str(HEIGHT), "--socket", SOCKET],
                             env=env, stdout=log, stderr=log)
    deadline = time.monotonic() + 60
    while bus(desktop, "--dest=org.kde.KWin", "/Scripting",
              "org.kde.kwin.Scripting.isScriptLoaded", f"string:{PLUGIN}").returncode != 0:
        if kwin.poll() is not None or time.monotonic() > deadline:
            raise Failure("KWin's scripting did not come on the bus")
        time.sleep(0.2)
    time.sleep(2)  # its start-up drawing done
    return kwin


def start_roamwise(desktop, roamwise):
    env = desktop.program_env("bench")
    env.update({"XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": "offscreen",
                "WAYLAND_DISPLAY": os.path.join(desktop.kwin_runtime, SOCKET)})
    env.pop("DISPLAY", None)
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([roamwise, "--pointer=kwin"], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, 60)
    deadline = time.monotonic() + 30
    while desktop.property("PointerSource") != "kwin":
        if time.monotonic() > deadline:
            raise Failure("the program does not count KWin's cursor")
        time.sleep(0.2)
    return program


def park(desktop, xmove):
    """The pointer to where xmove's circle starts (its centre plus the radius,
    rightwards), so that the drive makes no jump of its own; then a pause, so that
    the move is booked before anything is read."""
    cx, cy, r = (int(v) for v in CIRCLE.split(","))
    desktop.run_tool([xmove, "path", f"{cx + r},{cy}"])
    time.sleep(1.5)


def drive(desktop, xmove, hz, seconds, pids):
    """xmove's circle at hz for seconds; the rates of pids over exactly that time
    and the length xmove says it moved."""
    park(desktop, xmove)
    process = subprocess.Popen([xmove, "rate", str(hz), str(seconds), "--circle", CIRCLE],
                               env=desktop.tool_env(), stdout=subprocess.PIPE, text=True)
    before = sample(pids)
    out, _ = process.communicate(timeout=seconds + 60)
    after = sample(pids)
    length = float(next(line.split()[1] for line in out.splitlines()
                        if line.startswith("length ")))
    return rates(before, after), length


def round_(desktop, args, binary):
    rows = []
    for hz in args.hz:
        kwin = start_kwin(desktop, binary)
        alone, _ = drive(desktop, args.xmove, hz, args.seconds, [kwin.pid])
        program = start_roamwise(desktop, args.roamwise)
        mpp = desktop.metres_per_pixel()
        park(desktop, args.xmove)
        before = float(desktop.property("TodayMeters"))
        with_feed, length = drive(desktop, args.xmove, hz, args.seconds,
                                  [kwin.pid, program.pid])
        time.sleep(1.5)
        booked = float(desktop.property("TodayMeters")) - before
        rest = None
        if hz == args.hz[-1]:
            time.sleep(2)
            start = sample([program.pid, kwin.pid])
            time.sleep(args.rest_seconds)
            rest = rates(start, sample([program.pid, kwin.pid]))
        rows.append({"hz": hz, "kwin alone": alone[kwin.pid][0],
                     "kwin with": with_feed[kwin.pid][0],
                     "roamwise": with_feed[program.pid][0],
                     "roamwise wakeups": with_feed[program.pid][1],
                     "booked": booked, "worth": length * mpp,
                     "rest cpu": rest and rest[program.pid][0],
                     "rest wakeups/min": rest and rest[program.pid][1] * 60,
                     "kwin rest": rest and rest[kwin.pid][0]})
        program.terminate()
        program.wait(timeout=30)
        kwin.terminate()
        kwin.wait(timeout=30)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--roamwise", default=os.path.join(ROOT, "build/release/main/roamwise"))
    parser.add_argument("--xmove", default=os.path.join(ROOT, "build/debug/tests/e2e/xmove"))
    parser.add_argument("--hz", default="125,1000",
                        type=lambda s: [int(v) for v in s.split(",")])
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rest-seconds", type=float, default=30)
    parser.add_argument("--repeat", type=int, default=1)
    args = parser.parse_args()
    found = shutil.which("kwin_wayland")
    if not found:
        sys.exit("kwin_wayland is not installed (apt install kwin-wayland)")

    results = []
    with Desktop(MONITOR) as desktop:
        binary = os.path.join(desktop.dir, "kwin_wayland")
        shutil.copy(found, binary)
        desktop.kwin_runtime = os.path.join(desktop.dir, "kwin-runtime")
        os.makedirs(desktop.kwin_runtime, mode=0o700)
        try:
            for _ in range(args.repeat):
                results.append(round_(desktop, args, binary))
        except Failure as failure:
            desktop.dump_logs()
            sys.exit(f"kwin_bench: {failure}")

    print(f"{'Hz':>5} {'KWin alone':>11} {'KWin + feed':>12} {'extra':>7} {'x':>6} "
          f"{'Roamwise':>9} {'/KWin':>6} {'wake/s':>7} {'booked/worth':>13}")
    for i, hz in enumerate(args.hz):
        rows = [r[i] for r in results]
        med = {k: statistics.median(r[k] for r in rows) for k in
               ("kwin alone", "kwin with", "roamwise", "roamwise wakeups", "booked", "worth")}
        print(f"{hz:>5} {med['kwin alone']:>10.2f}% {med['kwin with']:>11.2f}% "
              f"{med['kwin with'] - med['kwin alone']:>+6.2f} "
              f"x{med['kwin with'] / med['kwin alone']:>5.2f} {med['roamwise']:>8.2f}% "
              f"x{med['roamwise'] / med['kwin alone']:>5.2f} {med['roamwise wakeups']:>7.1f} "
              f"{med['booked'] / med['worth']:>13.5f}")
    rest = [r[-1] for r in results]
    print(f"at rest ({args.rest_seconds:.0f} s): Roamwise "
          f"{statistics.median(r['rest cpu'] for r in rest):.3f}% of a core, "
          f"{statistics.median(r['rest wakeups/min'] for r in rest):.1f} wake-ups a minute; "
          f"KWin {statistics.median(r['kwin rest'] for r in rest):.3f}%")


if __name__ == "__main__":
    main()
