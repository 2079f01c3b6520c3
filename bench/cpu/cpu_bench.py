#!/usr/bin/python3
"""CPU that watching the pointer costs, under a steady stream of pointer motion.

On a private Xvfb (two RandR monitors) and a private session bus, each subject in
turn is started, given time to settle, and then the pointer is driven by
`xmove rate HZ SECONDS` round a circle on the left monitor. Over exactly the
time xmove runs, the subject's CPU (user + system, from /proc/PID/stat) and the
X server's are measured, in percent of one core. Subjects:

  floor          a Qt program that receives raw motion and does nothing with it
  floor --query  the same, with a waited-for pointer query per event
  roamwise       the program (release build)

Ratios are against the floor measured in the same run, on the same server.

usage: cpu_bench.py [--roamwise PATH] [--floor PATH] [--xmove PATH]
                    [--hz 1000] [--seconds 30] [--repeat 1]
"""

import argparse
import os
import signal
import subprocess
import sys
import time

# No bytecode cache beside the sources.
sys.dont_write_bytecode = True

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from xdesktop import Desktop, Failure  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
READY_SECONDS = 30
SETTLE_SECONDS = 1.0


def cpu_seconds(pid):
    """User plus system CPU of a running process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    # The command name may hold spaces and parentheses; the fields after it do not.
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def start_subject(desktop, name, argv):
    """Starts a subject and waits until it listens to the pointer."""
    tag = name.replace(" --", "-")
    env = desktop.program_env(home_name="home-" + tag)
    with desktop.log(tag + ".out") as out, desktop.log(tag + ".err") as err:
        process = desktop.spawn(argv, env=env, stdout=out, stderr=err)
        out_path = out.name
    if name.startswith("floor"):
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
        desktop.wait_for_bus_name(process, READY_SECONDS)
    return process, out_path


def measure(desktop, name, argv, xmove, hz, seconds):
    process, out_path = start_subject(desktop, name, argv)
    time.sleep(SETTLE_SECONDS)

    x_pid = desktop.x_server.pid
    subject_before = cpu_seconds(process.pid)
    x_before = cpu_seconds(x_pid)
    wall_before = time.monotonic()
    driver = subprocess.Popen([xmove, "rate", str(hz), str(seconds)], env=desktop.tool_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # wait4 gives the driver's own CPU, which shares the machine with the rest.
    _, status, usage = os.wait4(driver.pid, 0)
    wall = time.monotonic() - wall_before
    subject_cpu = cpu_seconds(process.pid) - subject_before
    x_cpu = cpu_seconds(x_pid) - x_before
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
    return {
        "name": name,
        "sent": int(report["events"]),
        "late": int(report["late"]),
        "received": received,
        "wall": wall,
        "subject": 100 * subject_cpu / wall,
        "x": 100 * x_cpu / wall,
        "driver": 100 * (usage.ru_utime + usage.ru_stime) / wall,
        "exit": process.returncode,
    }


def table(rows):
    floor = rows[0]
    lines = [f"{'subject':<15}{'sent':>8}{'late':>6}{'received':>10}{'CPU %':>8}{'x floor':>9}"
             f"{'Xvfb %':>8}{'x floor':>9}{'xmove %':>9}{'exit':>6}"]
    for r in rows:
        received = "-" if r["received"] is None else str(r["received"])
        ratio = r["subject"] / floor["subject"] if floor["subject"] > 0 else float("nan")
        x_ratio = r["x"] / floor["x"] if floor["x"] > 0 else float("nan")
        lines.append(f"{r['name']:<15}{r['sent']:>8}{r['late']:>6}{received:>10}"
                     f"{r['subject']:>8.2f}{ratio:>9.2f}{r['x']:>8.2f}{x_ratio:>9.2f}"
                     f"{r['driver']:>9.2f}{r['exit']:>6}")
    return "\n".join(lines)


def main():
    build = os.path.join(ROOT, "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--roamwise", default=os.path.join(build, "main", "roamwise"))
    parser.add_argument("--floor", default=os.path.join(build, "bench", "cpu", "cpu_floor"))
    parser.add_argument("--xmove", default=os.path.join(build, "bench", "cpu", "xmove"))
    parser.add_argument("--hz", type=float, default=1000)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--repeat", type=int, default=1, help="rounds over all subjects")
    args = parser.parse_args()
    for path in (args.roamwise, args.floor, args.xmove):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable; build the release preset first")

    subjects = [
        ("floor", [args.floor]),
        ("floor --query", [args.floor, "--query"]),
        ("roamwise", [args.roamwise]),
    ]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    print(f"{args.hz:g} events/s for {args.seconds:g} s per subject, {os.cpu_count()} cores, "
          f"CPU in % of one core", flush=True)
    try:
        with Desktop() as desktop:
            try:
                for round_number in range(1, args.repeat + 1):
                    rows = [measure(desktop, name, argv, args.xmove, args.hz, args.seconds)
                            for name, argv in subjects]
                    if args.repeat > 1:
                        print(f"round {round_number}")
                    print(table(rows), flush=True)
            except Exception:
                desktop.dump_logs()
                raise
    except Failure as failure:
        print(f"cpu_bench: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
