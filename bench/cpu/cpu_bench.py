#!/usr/bin/python3
"""CPU that watching the pointer costs, under a steady stream of pointer motion.

On a private Xvfb (two RandR monitors) and a private session bus, each subject in
turn is started, given time to settle, left at rest for --rest-seconds, and then
the pointer is driven by `xmove rate HZ SECONDS` round a circle on the left
monitor, from a point the pointer was put on before the subject started. Over
exactly the time xmove runs, the subject's CPU (user + system of all its threads,
from /proc/PID/stat) and the X server's are measured, in percent of one core.
Subjects:

  floor          a Qt program that receives raw motion and does nothing with it
  floor --query  the same, with a waited-for pointer query per event
  roamwise xi2   the program (release build) on XInput 2 raw motion and a pointer
                 query per event (--pointer=x11-xi2)
  roamwise       the program as it starts by itself: the core motion the server
                 records, read in batches
  workrave       Workrave (Debian package workrave), a break reminder that also
                 follows the mouse's movement, as a peer's figure on the same
                 display and movements; left out when it is not installed

CPU and wake-ups are those of each subject's whole process tree (a peer may
work in helper processes).

Columns: CPU and its ratio to the floor's and to roamwise xi2's; the X server's
CPU and its ratio to its own in the floor's window; wake-ups (voluntary and
involuntary context switches of all the subject's threads) per second while the
pointer moves and per minute at rest; for the program, the metres it booked over
the drive (TodayMeters before and after, over D-Bus) against the exact length of
the path sent (xmove's sum of its segments, in pixels, times the left monitor's
metres per pixel; the first event only starts the path). Ratios are against
baselines measured in the same round, on the same server.

usage: cpu_bench.py [--roamwise PATH] [--floor PATH] [--xmove PATH]
                    [--hz 1000] [--seconds 30] [--rest-seconds 10] [--repeat 1]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

# No bytecode cache beside the sources.
sys.dont_write_bytecode = True

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from xdesktop import TWO_MONITORS, Desktop, Failure  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
READY_SECONDS = 30
SETTLE_SECONDS = 1.0
# xmove rate's circle (centre 480,540, radius 300) lies on the left monitor and
# starts at 780,540; the pointer waits elsewhere on that monitor.
PARK = (480, 540)
_, (_, _, LEFT_WIDTH_PX, _), LEFT_WIDTH_MM, _ = TWO_MONITORS[0]
METRES_PER_PIXEL = LEFT_WIDTH_MM / LEFT_WIDTH_PX / 1000
# Booked metres must match the path's length to this share, on every source.
EXACT = 0.0005
PEER_START_SECONDS = 5


def cpu_seconds(pid):
    """User plus system CPU of a running process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    # The command name may hold spaces and parentheses; the fields after it do not.
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def process_tree(pid):
    """pid and every process descended from it, as they are now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo += children.get(current, [])
    return tree


def tree_sum(measure, pids):
    """measure(pid) summed over pids, passing over those that have ended since."""
    total = 0
    for pid in pids:
        try:
            total += measure(pid)
        except OSError:
            continue
    return total


def thread_switches(pid):
    """Voluntary plus involuntary context switches of all threads of pid."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            continue  # ended since the listing
    return total


def today_metres(desktop):
    value = desktop.property("TodayMeters")
    if value is None:
        raise Failure("no TodayMeters on the bus")
    return float(value)


def start_subject(desktop, name, argv, source):
    """Starts a subject and waits until it listens to the pointer."""
    tag = name.replace(" --", "-").replace(" ", "-")
    env = desktop.program_env(home_name="home-" + tag)
    with desktop.log(tag + ".out") as out, desktop.log(tag + ".err") as err:
        process = desktop.spawn(argv, env=env, stdout=out, stderr=err)
        out_path = out.name
    if name == "workrave":
        # It says nothing on any bus of ours: give it its start-up, then it runs.
        time.sleep(PEER_START_SECONDS)
        if process.poll() is not None:
            raise Failure(f"workrave exited ({process.returncode}) at start")
    elif name.startswith("floor"):
        deadline = time.monotonic() + READY_SECONDS
        while True:
            with open(out_path) as f:
                if "ready" in f.read():
                    break
            if process.poll() is not None:
                raise Failure(f"{name} exited ({process.returncode}) before it was ready")
            if time.monotonic() > deadline:
                raise Failure(f"{name} not ready after {READY_SECONDS} s")
            time.sleep(0.05)
    else:
        desktop.wait_until_counting(process, READY_SECONDS)
        said = desktop.property("PointerSource")
        if said != source:
            raise Failure(f"{name}: PointerSource is {said!r}, expected {source!r}")
    return process, out_path


def measure(desktop, name, argv, source, xmove, hz, seconds, rest_seconds):
    desktop.run_tool(["xdotool", "mousemove", str(PARK[0]), str(PARK[1])])
    process, out_path = start_subject(desktop, name, argv, source)
    time.sleep(SETTLE_SECONDS)

    tree = process_tree(process.pid)
    rest_before = tree_sum(thread_switches, tree)
    time.sleep(rest_seconds)
    rest_wakeups = tree_sum(thread_switches, tree) - rest_before

    x_pid = desktop.x_server.pid
    metres_before = today_metres(desktop) if source else None
    tree = process_tree(process.pid)
    switches_before = tree_sum(thread_switches, tree)
    subject_before = tree_sum(cpu_seconds, tree)
    x_before = cpu_seconds(x_pid)
    wall_before = time.monotonic()
    driver = subprocess.Popen([xmove, "rate", str(hz), str(seconds)], env=desktop.tool_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # wait4 gives the driver's own CPU, which shares the machine with the rest.
    _, status, usage = os.wait4(driver.pid, 0)
    wall = time.monotonic() - wall_before
    subject_cpu = tree_sum(cpu_seconds, tree) - subject_before
    x_cpu = cpu_seconds(x_pid) - x_before
    moving_wakeups = tree_sum(thread_switches, tree) - switches_before
    driver.returncode = os.waitstatus_to_exitcode(status)
    driver_out = driver.stdout.read().decode()
    driver_err = driver.stderr.read().decode()
    driver.stdout.close()
    driver.stderr.close()
    if driver.returncode != 0:
        raise Failure(f"xmove failed ({driver.returncode}): {driver_err}")
    report = dict(line.split(None, 1) for line in driver_out.splitlines() if " " in line)

    # Let the subject read what is still queued before asking it to stop.
    time.sleep(0.5)
    booked = today_metres(desktop) - metres_before if source else None
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure(f"{name} still running 30 s after SIGTERM")
    received = None
    with open(out_path) as f:
        for line in f:
            if line.startswith("events "):
                received = int(line.split()[1])
    expected = float(report["length"]) * METRES_PER_PIXEL
    return {
        "name": name,
        "sent": int(report["events"]),
        "late": int(report["late"]),
        "received": received,
        "wall": wall,
        "subject": 100 * subject_cpu / wall,
        "x": 100 * x_cpu / wall,
        "driver": 100 * (usage.ru_utime + usage.ru_stime) / wall,
        "moving": moving_wakeups / wall,
        "rest": rest_wakeups * 60 / rest_seconds if rest_seconds > 0 else float("nan"),
        "booked": booked,
        "expected": expected,
        "error": None if booked is None else (booked - expected) / expected,
        "exit": process.returncode,
    }


def ratio(value, base):
    return value / base if base > 0 else float("nan")


def table(rows):
    floor = rows[0]
    xi2 = next(r for r in rows if r["name"] == "roamwise xi2")
    peer = next((r for r in rows if r["name"] == "workrave"), None)
    lines = [f"{'subject':<15}{'sent':>7}{'late':>6}{'received':>9}{'CPU %':>7}{'x floor':>8}"
             f"{'x xi2':>7}{'x peer':>7}{'Xvfb %':>8}{'x floor':>8}{'xmove %':>8}{'wake/s':>8}"
             f"{'rest/min':>9}{'booked m':>10}{'exact m':>10}{'error %':>9}{'exit':>5}"]
    for r in rows:
        received = "-" if r["received"] is None else str(r["received"])
        booked = "-" if r["booked"] is None else f"{r['booked']:.4f}"
        error = "-" if r["error"] is None else f"{100 * r['error']:+.4f}"
        against_peer = ratio(r["subject"], peer["subject"]) if peer else float("nan")
        lines.append(f"{r['name']:<15}{r['sent']:>7}{r['late']:>6}{received:>9}"
                     f"{r['subject']:>7.2f}{ratio(r['subject'], floor['subject']):>8.2f}"
                     f"{ratio(r['subject'], xi2['subject']):>7.2f}{against_peer:>7.2f}"
                     f"{r['x']:>8.2f}{ratio(r['x'], floor['x']):>8.2f}{r['driver']:>8.2f}"
                     f"{r['moving']:>8.0f}{r['rest']:>9.1f}{booked:>10}{r['expected']:>10.4f}"
                     f"{error:>9}{r['exit']:>5}")
    return "\n".join(lines)


def summary(rounds):
    """Medians (and ranges) over the rounds of the ratios that matter."""
    def spread(values):
        return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"

    def column(name, key, base=None):
        values = []
        for rows in rounds:
            row = next(r for r in rows if r["name"] == name)
            if base is None:
                values.append(row[key])
            else:
                values.append(ratio(row[key], next(r for r in rows if r["name"] == base)[key]))
        return spread(values)

    lines = [f"over {len(rounds)} round(s), median (range):"]
    for name in ("roamwise", "roamwise xi2"):
        lines.append(f"  {name:<13} CPU x floor {column(name, 'subject', 'floor')}, "
                     f"Xvfb x floor {column(name, 'x', 'floor')}, "
                     f"wake-ups/s moving {column(name, 'moving')}, "
                     f"at rest/min {column(name, 'rest')}")
    lines.append(f"  roamwise CPU x roamwise xi2 {column('roamwise', 'subject', 'roamwise xi2')}")
    if any(r["name"] == "workrave" for r in rounds[0]):
        lines.append(f"  roamwise CPU x workrave {column('roamwise', 'subject', 'workrave')}, "
                     f"workrave wake-ups/s moving {column('workrave', 'moving')}, "
                     f"at rest/min {column('workrave', 'rest')}")
    worst = max(abs(r["error"]) for rows in rounds for r in rows if r["error"] is not None)
    verdict = "exact" if worst <= EXACT else "NOT exact"
    lines.append(f"  booked metres: worst error {100 * worst:.4f}% of the path over every round "
                 f"and both sources ({verdict} within {100 * EXACT:g}%)")
    return "\n".join(lines)


def main():
    build = os.path.join(ROOT, "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--roamwise", default=os.path.join(build, "main", "roamwise"))
    parser.add_argument("--floor", default=os.path.join(build, "bench", "cpu", "cpu_floor"))
    parser.add_argument("--xmove", default=os.path.join(build, "bench", "cpu", "xmove"))
    parser.add_argument("--hz", type=float, default=1000)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--rest-seconds", type=float, default=10,
                        help="at rest before each drive, for the wake-ups at rest")
    parser.add_argument("--repeat", type=int, default=1, help="rounds over all subjects")
    args = parser.parse_args()
    for path in (args.roamwise, args.floor, args.xmove):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable; build the release preset first")

    # Name, command, and for the program the source it must say it reads.
    subjects = [
        ("floor", [args.floor], None),
        ("floor --query", [args.floor, "--query"], None),
        ("roamwise xi2", [args.roamwise, "--pointer=x11-xi2"], "x11-xi2"),
        ("roamwise", [args.roamwise], "x11-record"),
    ]
    workrave = shutil.which("workrave")
    if workrave:
        subjects.append(("workrave", [workrave], None))
    else:
        print("workrave is not installed (apt install workrave): no peer figure", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    print(f"{args.hz:g} events/s for {args.seconds:g} s per subject, {os.cpu_count()} cores, "
          f"CPU in % of one core", flush=True)
    try:
        with Desktop() as desktop:
            try:
                rounds = []
                for round_number in range(1, args.repeat + 1):
                    rows = [measure(desktop, name, argv, source, args.xmove, args.hz,
                                    args.seconds, args.rest_seconds)
                            for name, argv, source in subjects]
                    if args.repeat > 1:
                        print(f"round {round_number}")
                    print(table(rows), flush=True)
                    rounds.append(rows)
                print(summary(rounds), flush=True)
            except Exception:
                desktop.dump_logs()
                raise
    except Failure as failure:
        print(f"cpu_bench: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
