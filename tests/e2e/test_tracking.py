#!/usr/bin/python3
"""The real program on a real X server: pointer travel becomes saved metres.

usage: test_tracking.py ROAMWISE XMOVE

Starts its own Xvfb with two RandR monitors of different physical sizes, its own
session bus, and runs ROAMWISE twice with private XDG folders: first as it starts
by itself, reading the core motion the server records (PointerSource
"x11-record"), then forced onto XInput 2's raw motion (--pointer=x11-xi2). Each
run moves the pointer with XMOVE (XTEST, so the server makes real motion) on one
monitor, in one jump across to the other, and on that one; then SIGTERM. The
metres it saved must be what the positions sent are worth, to 0.05%: the length
of every step times the metres per pixel of the monitor it is on (a step that
changes monitor counts each monitor's part at its own), nothing for the first
position. The second run starts from the first run's files and must add to
them.

Midway through each run a program warps the pointer (XWarpPointer, which is what
xdotool mousemove does) back and forth 500 pixels, 21 times: no hand moved, and
nothing of it may be counted. Recorded, the warps end 500 pixels from where the
hand left off, and the hand's next step measures from there. Raw motion never
sees a warp and cannot tell where one put the pointer, so there they end where
the hand left off.
"""

import json
import math
import os
import signal
import subprocess
import sys
import time

# No bytecode cache beside the sources.
sys.dont_write_bytecode = True

from xdesktop import CLOCK, TWO_MONITORS, Failure, run_test

MONITORS = TWO_MONITORS
# 5:45 ahead of UTC, so that a day or hour taken in the wrong zone shows.
TIME_ZONE = "Asia/Kathmandu"
TOLERANCE = 0.0005
READY_SECONDS = 60
EXIT_SECONDS = 30
WHOLE_TEST_SECONDS = 120
# Through XInput 2 the program reads each raw event and then asks where the pointer
# is; when it falls behind, the answer is a later position. Along a straight line that loses
# nothing, but at a corner, at the first position and across a border it would;
# so the pointer rests this long at each of those, and before the program quits.
REST_SECONDS = 0.25
# The first position: the program sees it as the start of its first segment only
# once it has read it, which a loaded machine may take a moment to do.
FIRST_REST_SECONDS = 0.5
STEP = 10

# Each run: the corners of its path, the program's arguments, and the source it
# must say it reads. The pointer goes along straight lines in steps of STEP pixels,
# except that a line from one monitor to the other is a single jump, so that what
# the program does with that step shows clearly.
RUNS = [
    ([(100, 100), (900, 100), (900, 700), (300, 900), (940, 500), (1700, 300), (1800, 1000),
      (1100, 200)], [], "x11-record"),
    ([(1500, 300), (1000, 900), (1300, 1000), (200, 300), (200, 1000), (800, 1000), (800, 600)],
     ["--pointer=x11-xi2"], "x11-xi2"),
]
# The corner after which the warps come, and how many of them.
WARP_AFTER = 2
WARPS = 21
WARP_SPAN = 500
# Where the pointer is put (by a warp, which the program cannot see) before each
# run, away from every run's first position.
PARK = (5, 5)


def monitor_at(x, y):
    """Index of the monitor holding (x, y): left and top edges inside."""
    for i, (_, (fx, fy, fw, fh), _, _) in enumerate(MONITORS):
        if fx <= x < fx + fw and fy <= y < fy + fh:
            return i
    return None


def metres_per_pixel(i):
    _, (_, _, width_px, _), width_mm, _ = MONITORS[i]
    return width_mm / width_px / 1000


def share_on(i, ax, ay, bx, by):
    """The share of the step from (ax, ay) to (bx, by) that lies on monitor i."""
    _, (fx, fy, fw, fh), _, _ = MONITORS[i]
    t0, t1 = 0.0, 1.0
    for start, delta, low, high in ((ax, bx - ax, fx, fx + fw), (ay, by - ay, fy, fy + fh)):
        if delta == 0:
            if not low <= start <= high:
                return 0.0
            continue
        enter, leave = sorted(((low - start) / delta, (high - start) / delta))
        t0, t1 = max(t0, enter), min(t1, leave)
    return max(0.0, t1 - t0)


def worth(points):
    """Metres that a sequence of pointer positions, seen one by one, is worth: a
    step from one monitor onto another counts each monitor's part at its size."""
    metres = 0.0
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        a, b = monitor_at(ax, ay), monitor_at(bx, by)
        if a is None or b is None:
            continue
        length = math.hypot(bx - ax, by - ay)
        if a == b:
            metres += length * metres_per_pixel(a)
        else:
            metres += sum(share_on(i, ax, ay, bx, by) * length * metres_per_pixel(i)
                          for i in (a, b))
    return metres


def close_enough(actual, expected):
    return isinstance(actual, (int, float)) and abs(actual - expected) <= TOLERANCE * expected


def xmove_path(desktop, xmove, corners, step, rest=REST_SECONDS):
    """Moves the pointer through corners, then rests; returns every position sent."""
    out = desktop.run_tool([xmove, "path", *[f"{x},{y}" for x, y in corners],
                            "--step", str(step), "--interval-us", "3000", "--points"])
    sent = [tuple(int(v) for v in line.split()[1:3])
            for line in out.splitlines() if line.startswith("point ")]
    # xmove's own account of the distance must agree with the positions it listed,
    # or the expectation is built on the wrong path.
    length = float(next(line.split()[1] for line in out.splitlines()
                        if line.startswith("length ")))
    listed = sum(math.hypot(bx - ax, by - ay) for (ax, ay), (bx, by) in zip(sent, sent[1:]))
    if not sent or abs(listed - length) > 1e-6 * max(1.0, length):
        raise Failure(f"xmove reported length {length} for a path of {listed}")
    time.sleep(rest)
    return sent


def warp_away(desktop, at, end_elsewhere):
    """Warps the pointer back and forth from at; returns where it is left."""
    x, y = at
    places = [(x - WARP_SPAN if i % 2 == 0 else x, y) for i in range(WARPS)]
    if not end_elsewhere:
        places.append(at)
    for px, py in places:
        desktop.run_tool(["xdotool", "mousemove", str(px), str(py)])
    time.sleep(REST_SECONDS)
    return places[-1]


def move(desktop, xmove, corners, warps=None):
    """Moves the pointer along a path; returns the positions the hand sent, in
    order. With warps ("back" or "elsewhere"), a program warps the pointer away
    midway, and the positions come in pieces: a warp starts a new piece where it
    left the pointer."""
    pieces = [xmove_path(desktop, xmove, corners[:1], STEP, FIRST_REST_SECONDS)]
    for i, (a, b) in enumerate(zip(corners, corners[1:])):
        if warps and i == WARP_AFTER:
            pieces.append([warp_away(desktop, a, end_elsewhere=warps == "elsewhere")])
        jump = monitor_at(*a) != monitor_at(*b)
        pieces[-1] += xmove_path(desktop, xmove, [a, b], 100000 if jump else STEP)
    return pieces if warps else pieces[0]


def run_program(desktop, roamwise, xmove, number, run):
    """One run of the program over the given path; returns the positions sent, in
    pieces that warps separate."""
    corners, args, source = run
    desktop.run_tool(["xdotool", "mousemove", str(PARK[0]), str(PARK[1])])
    with desktop.log(f"roamwise-{number}.log") as log:
        program = desktop.spawn([roamwise, *args], env=desktop.program_env(time_zone=TIME_ZONE),
                                stdout=log, stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    said = desktop.property("PointerSource")
    if said != source:
        raise Failure(f"run {number}: PointerSource is {said!r}, expected {source!r}")
    points = move(desktop, xmove, corners, "elsewhere" if source == "x11-record" else "back")

    program.send_signal(signal.SIGTERM)
    try:
        code = program.wait(timeout=EXIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure(f"run {number}: still running {EXIT_SECONDS} s after SIGTERM")
    if code != 0:
        raise Failure(f"run {number}: exit code {code} after SIGTERM")
    return points


def day_key(t):
    return time.strftime("%Y-%m-%d", t)


def hour_slots(start, end):
    """Slots a run from start to end may have booked into, in its working day."""
    slots = {start.tm_hour}
    # Past midnight the working day goes on, and its last slot takes the rest.
    slots.add(end.tm_hour if day_key(end) == day_key(start) else 23)
    return slots


def saved_files(desktop):
    env = desktop.program_env()
    files = []
    for path in (os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"),
                 os.path.join(env["XDG_DATA_HOME"], "Roamwise", "history.json")):
        try:
            with open(path) as f:
                files.append(json.load(f))
        except (OSError, ValueError) as error:
            raise Failure(f"{path}: {error}")
    return files


def check_files(desktop, expected_days, expected_hours):
    defaults, history = saved_files(desktop)
    problems = []
    days = defaults.get("metersByDay")
    if not isinstance(days, dict) or set(days) != set(expected_days):
        problems.append(f"metersByDay is {days}, expected days {sorted(expected_days)}")
        days = {}
    if not isinstance(history, dict) or set(history) != set(expected_days):
        problems.append(f"history.json is {history}, expected days {sorted(expected_days)}")
        history = {}
    hours = defaults.get("metersByHour", {})
    for key, metres in expected_days.items():
        if not close_enough(days.get(key), metres):
            problems.append(f"metersByDay[{key}] = {days.get(key)}, expected {metres:.6f}")
        if not close_enough(history.get(key), metres):
            problems.append(f"history.json[{key}] = {history.get(key)}, expected {metres:.6f}")
        slots = hours.get(key) if isinstance(hours, dict) else None
        if not isinstance(slots, list) or len(slots) != 24:
            problems.append(f"metersByHour[{key}] is not 24 numbers: {slots}")
            continue
        in_run_hours = sum(slots[h] for h in expected_hours[key])
        if not close_enough(in_run_hours, metres) or not close_enough(sum(slots), metres):
            problems.append(f"metersByHour[{key}] = {slots}: expected {metres:.6f} in hours "
                            f"{sorted(expected_hours[key])} and nothing elsewhere")
    if problems:
        raise Failure("\n".join(problems))
    return days


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, xmove = (os.path.abspath(path) for path in sys.argv[1:])
    os.environ["TZ"] = TIME_ZONE
    time.tzset()

    def runs(desktop):
        summary = []
        expected_days = {}
        expected_hours = {}
        for number, run in enumerate(RUNS, start=1):
            start = time.localtime(CLOCK.time())
            pieces = run_program(desktop, roamwise, xmove, number, run)
            end = time.localtime(CLOCK.time())
            metres = sum(worth(piece) for piece in pieces)
            points = [point for piece in pieces for point in piece]
            key = day_key(start)
            expected_days[key] = expected_days.get(key, 0.0) + metres
            expected_hours.setdefault(key, set()).update(hour_slots(start, end))
            saved = check_files(desktop, expected_days, expected_hours)
            summary.append(f"run {number} ({run[2]}): {len(points)} positions sent, "
                           f"{metres:.6f} m expected, day total {saved[key]:.6f} m saved")
        return summary

    return run_test(f"e2e tracking ({len(RUNS)} runs)", WHOLE_TEST_SECONDS, runs, MONITORS)


if __name__ == "__main__":
    sys.exit(main())
