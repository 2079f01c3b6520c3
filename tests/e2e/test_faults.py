#!/usr/bin/python3
"""Faults the program must live through without losing a metre.

usage: test_faults.py ROAMWISE XMOVE FAKELOGIND STOPRECORD

On a private Xvfb and session bus, a stand-in logind on a private system bus, in
a private mount namespace (so it can mount small file systems of its own):

1. Disk: the data folders turn read-only, then fill up. The program keeps
   running and counting (its title says so), its saves fail without a word and
   without harming the files on disk, and once the folders can be written again
   the next save holds every metre. The refused backup is not tried again at
   once (an hour later); the next start writes it, with every metre.
2. Quitting in the middle of movement, by SIGTERM and by D-Bus Quit: what was
   saved is at least what was moved before the request and at most what was
   moved before the program was gone.
3. Replaced by another copy in the middle of movement: the new copy goes on
   from everything the old one counted.
4. Sleep and wake in the middle of movement: everything moved is booked.
5. The recording of the pointer is disabled by another client: the program says
   so, PointerSource turns to "x11-xi2", and the movements after it are counted
   as exactly as before.
6. XInput 2 raw events, read where the server records nothing, are refused by
   the server (a display in front of it makes the selection name no device):
   the program lives on, PointerSource turns to "none", and PointerProblem and a
   line on stderr say why.
7. A stored history holds a day of 1e308 m, a negative day and an hour of 1e300
   m: the title is sane, every plausible day is kept, stderr names what was set
   aside, and the file as it was is kept beside it.
8. Stored tables of the wrong kind (a string, a list, null) or nested too
   deeply to be read: stderr names each with what is wrong, the file as it was
   is kept beside it, and the days, settings and medals that could be read stay
   in use and in the file.
9. The X server goes away: the program saves everything moved on its way out.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from refusingdisplay import RefusingDisplay
from test_shell import call, check, get, logind_stand_in, start, wait_exit, wait_ready
from test_tracking import worth
from xdesktop import CLOCK, Failure, run_test

WHOLE_TEST_SECONDS = 270
TOLERANCE = 0.005
# Long straight strokes on the left monitor, few corners: the program may fall
# behind under load, and only corners would then cost anything.
STROKES = [p for i in range(12) for p in ((100, 100 + 70 * i), (900, 100 + 70 * i),
                                           (900, 135 + 70 * i), (100, 135 + 70 * i))]


def start_moving(desktop, xmove, corners, interval_us=3000):
    """xmove along corners in the background; finish() waits and returns the
    positions sent with the moment each was sent."""
    process = subprocess.Popen([xmove, "path", *[f"{x},{y}" for x, y in corners], "--step", "10",
                                "--interval-us", str(interval_us), "--points"],
                               env=desktop.tool_env(), stdout=subprocess.PIPE, text=True)

    def finish():
        out, _ = process.communicate(timeout=60)
        check(process.returncode == 0, "xmove failed")
        return [(int(x), int(y), float(t)) for _, x, y, t in
                (line.split() for line in out.splitlines() if line.startswith("point "))]

    return finish


def worth_until(stamped, moment):
    return worth([(x, y) for x, y, t in stamped if t <= moment])


def read_json(path):
    with open(path) as f:
        return json.load(f)


def day_total(defaults):
    return sum(defaults.get("metersByDay", {}).values())


def within(value, low, high):
    return low * (1 - TOLERANCE) - 1e-9 <= value <= high * (1 + TOLERANCE) + 1e-9


def disk(desktop, roamwise, xmove, fakelogind):
    folders = []
    try:
        return disk_faults(desktop, roamwise, xmove, fakelogind, folders)
    finally:
        for folder in folders:
            subprocess.run(["umount", "--lazy", folder])


def disk_faults(desktop, roamwise, xmove, fakelogind, folders):
    home = "disk"
    env = desktop.program_env(home)
    config, data = env["XDG_CONFIG_HOME"], env["XDG_DATA_HOME"]
    for folder in (config, data):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", folder], check=True)
        folders.append(folder)
    os.makedirs(os.path.join(config, "Roamwise"))
    defaults_path = os.path.join(config, "Roamwise", "defaults.json")
    today = CLOCK.day()
    with open(defaults_path, "w") as f:
        json.dump({"metersByDay": {today: 500.0}, "lang": "en", "loginItemAutoSet": True}, f)
    system_bus, ask, locks_become = logind_stand_in(desktop, fakelogind)
    env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus
    program = start(desktop, roamwise, home, "disk", env)
    wait_ready(desktop, program)
    locks_become(1)

    def save_now():
        # A save happens before every sleep; the lock is let go either way.
        check(ask("sleep") == "slept 0", "the program kept its sleep lock")
        check(ask("wake") == "woke", "logind stand-in did not wake")
        locks_become(1)

    def moved(corners):
        finish = start_moving(desktop, xmove, corners)
        points = finish()
        time.sleep(1.2)  # the title follows at most once a second
        return worth([(x, y) for x, y, _ in points])

    notes = []
    total = 500.0
    for fault in ("read-only", "full"):
        if fault == "read-only":
            for folder in (config, data):
                subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
        else:
            for folder in (config, data):
                subprocess.run(["mount", "-o", "remount,rw", folder], check=True)
                filler = os.path.join(folder, "filler")
                with open(filler, "wb", buffering=0) as f:
                    try:
                        while True:
                            f.write(b"\0" * 4096)
                    except OSError:
                        pass
        before = open(defaults_path, "rb").read()
        total += moved(STROKES[:8])
        save_now()
        check(program.poll() is None, f"the program died on a {fault} disk")
        shown = get(desktop, "TodayMeters")
        check(within(shown, total, total), f"{fault}: counting {shown}, moved {total}")
        check(open(defaults_path, "rb").read() == before, f"{fault}: the file on disk changed")
        left = os.listdir(os.path.join(config, "Roamwise"))
        check(left == ["defaults.json"], f"{fault}: {left}")
        notes.append(f"{fault}: still counting, {shown:.3f} m in memory, file untouched")

    for folder in (config, data):
        os.remove(os.path.join(folder, "filler"))
    save_now()
    saved = day_total(read_json(defaults_path))
    check(within(saved, total, total), f"after the disk came back: saved {saved}, moved {total}")
    # The backup the disk refused is tried again an hour later, not at every save.
    backup_path = os.path.join(data, "Roamwise", "history.json")
    check(not os.path.exists(backup_path), "the refused backup was tried again at once")
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM after the disk faults")
    notes.append(f"writable again: {saved:.3f} m saved of {total:.3f} m moved; the backup "
                 "waits its hour")
    # The next start writes the day's backup at its first save, with every metre.
    program = start(desktop, roamwise, home, "disk-again", env)
    wait_ready(desktop, program)
    locks_become(1)
    total += moved(STROKES[:2])
    save_now()
    backup = read_json(backup_path)
    check(within(sum(backup.values()), total, total), f"backup holds {backup}")
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM after the backup")
    notes.append(f"started again: the backup holds {sum(backup.values()):.3f} m")
    return notes


def quit_mid_movement(desktop, roamwise, xmove):
    notes = []
    for how in ("SIGTERM", "Quit"):
        home = "quit-" + how
        program = start(desktop, roamwise, home, home)
        wait_ready(desktop, program)
        finish = start_moving(desktop, xmove, STROKES)
        time.sleep(1.5)
        asked = time.monotonic()
        if how == "SIGTERM":
            program.send_signal(signal.SIGTERM)
        else:
            call(desktop, "Quit")
        wait_exit(program, how)
        gone = time.monotonic()
        points = finish()
        saved = day_total(read_json(os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"],
                                                 "Roamwise", "defaults.json")))
        low, high = worth_until(points, asked), worth_until(points, gone)
        check(within(saved, low, high), f"{how}: saved {saved}, moved {low} to {high}")
        notes.append(f"{how} mid-movement: saved {saved:.4f} m; moved {low:.4f} m before the "
                     f"request, {high:.4f} m before exit")
    return notes


def replaced_mid_movement(desktop, roamwise, xmove):
    home = "replaced"
    other = os.path.join(desktop.dir, "roamwise-other")
    shutil.copy2(roamwise, other)
    first = start(desktop, roamwise, home, "replaced-1")
    wait_ready(desktop, first)
    finish = start_moving(desktop, xmove, STROKES)
    time.sleep(1.2)
    launched = time.monotonic()
    second = start(desktop, other, home, "replaced-2")
    wait_exit(first, "the replaced copy")
    wait_ready(desktop, second)
    points = finish()
    time.sleep(1.2)
    second.send_signal(signal.SIGTERM)
    wait_exit(second, "SIGTERM to the new copy")
    saved = day_total(read_json(os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"],
                                             "Roamwise", "defaults.json")))
    low, high = worth_until(points, launched), worth([(x, y) for x, y, _ in points])
    check(within(saved, low, high), f"replacement: saved {saved}, moved {low} to {high}")
    return [f"replaced mid-movement: saved {saved:.4f} m; {low:.4f} m moved before the new "
            f"copy started, {high:.4f} m in all"]


def sleep_mid_movement(desktop, roamwise, xmove, fakelogind):
    home = "sleep"
    system_bus, ask, locks_become = logind_stand_in(desktop, fakelogind)
    env = desktop.program_env(home)
    env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus
    program = start(desktop, roamwise, home, "sleep", env)
    wait_ready(desktop, program)
    locks_become(1)
    finish = start_moving(desktop, xmove, STROKES)
    time.sleep(1.0)
    check(ask("sleep") == "slept 0", "the program kept its sleep lock")
    time.sleep(0.5)
    check(ask("wake") == "woke", "logind stand-in did not wake")
    points = finish()
    time.sleep(1.2)
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM after sleep and wake")
    saved = day_total(read_json(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise",
                                             "defaults.json")))
    moved = worth([(x, y) for x, y, _ in points])
    check(within(saved, moved, moved), f"sleep and wake: saved {saved}, moved {moved}")
    return [f"sleep and wake mid-movement: saved {saved:.4f} m of {moved:.4f} m"]


def recording_stopped(desktop, roamwise, xmove, stoprecord):
    home = "stopped"
    program = start(desktop, roamwise, home, "stopped")
    wait_ready(desktop, program)
    check(get(desktop, "PointerSource") == "x11-record",
          f"PointerSource {get(desktop, 'PointerSource')} before the recording stops")
    desktop.run_tool([stoprecord, str(program.pid)])
    deadline = time.monotonic() + 10
    while get(desktop, "PointerSource") != "x11-xi2":
        check(time.monotonic() < deadline, "PointerSource did not turn to x11-xi2 within 10 s")
        time.sleep(0.1)
    with open(os.path.join(desktop.dir, "stopped.log"), errors="replace") as f:
        said = f.read()
    check("the X server stopped recording; reading XInput 2 raw motion instead" in said,
          f"nothing on stderr of the recording's end: {said!r}")
    before = get(desktop, "TodayMeters")
    points = start_moving(desktop, xmove, STROKES[:8])()
    moved = worth([(x, y) for x, y, _ in points])
    time.sleep(1.5)
    counted = get(desktop, "TodayMeters") - before
    check(within(counted, moved, moved), f"after the recording stopped: counted {counted}, "
          f"moved {moved}")
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM")
    return [f"recording stopped: x11-xi2 from then on, counted {counted:.4f} m of "
            f"{moved:.4f} m"]


def raw_events_refused(desktop, roamwise):
    """Reading XInput 2 raw motion, through a display whose server refuses it."""
    proxy = RefusingDisplay(desktop.env["DISPLAY"], desktop.tool_env())
    try:
        env = desktop.program_env("refused")
        env["DISPLAY"] = proxy.display
        with desktop.log("refused.log") as log:
            program = desktop.spawn([roamwise, "--pointer=x11-xi2"], env=env, stdout=log,
                                    stderr=log)
        wait_ready(desktop, program)
        deadline = time.monotonic() + 10
        while get(desktop, "PointerSource") != "none":
            check(time.monotonic() < deadline,
                  f"PointerSource {get(desktop, 'PointerSource')!r} 10 s on, after "
                  f"{proxy.refused} selections refused")
            time.sleep(0.1)
        problem = get(desktop, "PointerProblem")
        check(proxy.refused > 0 and "refused XInput 2 raw events" in problem,
              f"{proxy.refused} selections refused; PointerProblem {problem!r}")
        with open(os.path.join(desktop.dir, "refused.log"), errors="replace") as f:
            said = f.read()
        check("roamwise: Pointer movement cannot be seen: the X server refused" in said,
              f"nothing on stderr of the refusal: {said!r}")
        check(program.poll() is None, "the program did not live on")
        program.send_signal(signal.SIGTERM)
        wait_exit(program, "SIGTERM")
    finally:
        proxy.close()
    return [f"XInput 2 raw events refused: alive, PointerSource none, {problem!r}"]


def impossible_history(desktop, roamwise):
    """A stored history with days and an hour no pointer travels."""
    home = "impossible"
    config = os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(config)
    path = os.path.join(config, "defaults.json")
    today = CLOCK.day()
    plausible = {"2026-01-05": 1234.5, "2026-01-06": 9_999_999.0}
    stored = {"metersByDay": {today: 1e308, "2026-01-04": -0.01, **plausible},
              "metersByHour": {"2026-01-05": [1e300] + [0] * 23}, "lang": "en"}
    original = json.dumps(stored).encode()
    with open(path, "wb") as f:
        f.write(original)
    program = start(desktop, roamwise, home, "impossible")
    wait_ready(desktop, program)
    title = get(desktop, "Title")
    check(title == "0.00 km", f"title {title!r} from a stored day of 1e308 m")
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM")
    kept = [name for name in os.listdir(config) if name.startswith("defaults.json.corrupt-")]
    check(len(kept) == 1, f"copies kept beside the file: {kept}")
    with open(os.path.join(config, kept[0]), "rb") as f:
        check(f.read() == original, "the copy kept is not the file as it was")
    saved = read_json(path)
    check(saved["metersByDay"] == plausible, f"days saved: {saved['metersByDay']}")
    check(saved.get("metersByHour", {}).get("2026-01-05", [0])[0] == 0,
          f"hours saved: {saved.get('metersByHour')}")
    with open(os.path.join(desktop.dir, "impossible.log"), errors="replace") as f:
        said = f.read()
    for key in (f"metersByDay.{today}", "metersByDay.2026-01-04", "metersByHour.2026-01-05"):
        check(key in said, f"stderr does not name {key}: {said!r}")
    return [f"impossible history: title {title!r}, plausible days kept, original kept as "
            f"{kept[0]}"]


def odd_tables(desktop, roamwise):
    """Stored tables the program cannot use: each named on stderr, the file as it
    was kept beside it, every other key in use and still there after the save."""
    # (home, the table and its odd value as it stands in the file, what stderr says)
    deep = "[" * 3000 + "]" * 3000
    cases = [
        ("days-string", '"metersByDay": "33 days"', "metersByDay is a string, not a table of days"),
        ("days-null", '"metersByDay": null', "metersByDay is null, not a table of days"),
        ("medals-list", '"achievementsEarned": ["walk1km"]',
         "achievementsEarned is a list, not a table of medals"),
        ("hours-deep", f'"metersByHour": {deep}', "metersByHour is nested too deeply to be read"),
        # Cut off in the middle: no member can be told from the next, so the whole
        # file goes aside and is named.
        ("torn", '"metersByDay": {"2026-01-05": 12', None),
    ]
    rest = {"metersByDay": {"2026-01-05": 1234.5}, "lang": "ru",
            "achievementsEarned": {"walk1km": "2026-01-05"}, "liveCursor": False}
    notes = []
    for home, odd, named in cases:
        key = odd.split('"')[1]
        kept_keys = {k: v for k, v in rest.items() if k != key}
        original = ("{" + odd + ", " + json.dumps(kept_keys)[1:]).encode()
        config = os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise")
        os.makedirs(config)
        path = os.path.join(config, "defaults.json")
        with open(path, "wb") as f:
            f.write(original)
        program = start(desktop, roamwise, home, home)
        wait_ready(desktop, program)
        program.send_signal(signal.SIGTERM)
        wait_exit(program, "SIGTERM")
        kept = [name for name in os.listdir(config) if name.startswith("defaults.json.corrupt-")]
        check(len(kept) == 1, f"{home}: copies kept beside the file: {kept}")
        with open(os.path.join(config, kept[0]), "rb") as f:
            check(f.read() == original, f"{home}: the copy kept is not the file as it was")
        with open(os.path.join(desktop.dir, f"{home}.log"), errors="replace") as f:
            said = f.read()
        line = (f"roamwise: {path} could not be read as a JSON object, so Roamwise starts "
                f"without it" if named is None else f"roamwise: {named}, so it is left out")
        check(f"{line}; the file as it was is kept as {os.path.join(config, kept[0])}\n"
              in said, f"{home}: stderr {said!r}")
        if named is None:
            notes.append(f"{home}: named, kept whole as {kept[0]}")
            continue
        saved = read_json(path)
        for other, value in kept_keys.items():
            got = saved.get(other)
            if isinstance(value, dict):
                check(value.items() <= got.items(), f"{home}: {other} saved as {got}")
            else:
                check(got == value, f"{home}: {other} saved as {got!r}")
        notes.append(f"{home}: named, kept as {kept[0]}, the rest in use")
    return notes


def display_lost(desktop, roamwise, xmove):
    """The last scene: the desktop's X server is gone after it."""
    home = "lost"
    program = start(desktop, roamwise, home, "lost")
    wait_ready(desktop, program)
    points = start_moving(desktop, xmove, STROKES[:8])()
    moved = worth([(x, y) for x, y, _ in points])
    time.sleep(1.5)
    desktop.x_server.terminate()
    desktop.x_server.wait(timeout=30)
    try:
        code = program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("the program outlived its X server by 30 s")
    saved = day_total(read_json(os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"],
                                              "Roamwise", "defaults.json")))
    check(within(saved, moved, moved), f"X server gone: saved {saved}, moved {moved}")
    return [f"X server gone: exit code {code}, saved {saved:.4f} m of {moved:.4f} m"]


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    # Mounts of our own, seen by no one else and gone with us.
    if os.environ.get("ROAMWISE_FAULTS_NAMESPACE") != "1":
        os.environ["ROAMWISE_FAULTS_NAMESPACE"] = "1"
        unshare = ["unshare", "--mount", "--propagation", "private"]
        if os.getuid() != 0:
            unshare[1:1] = ["--user", "--map-root-user"]
        os.execvp(unshare[0], unshare + [sys.executable, *sys.argv])
    roamwise, xmove, fakelogind, stoprecord = (os.path.abspath(p) for p in sys.argv[1:])

    def scenes(desktop):
        return (disk(desktop, roamwise, xmove, fakelogind)
                + quit_mid_movement(desktop, roamwise, xmove)
                + replaced_mid_movement(desktop, roamwise, xmove)
                + sleep_mid_movement(desktop, roamwise, xmove, fakelogind)
                + recording_stopped(desktop, roamwise, xmove, stoprecord)
                + raw_events_refused(desktop, roamwise)
                + impossible_history(desktop, roamwise)
                + odd_tables(desktop, roamwise)
                + display_lost(desktop, roamwise, xmove))

    return run_test("e2e faults", WHOLE_TEST_SECONDS, scenes)


if __name__ == "__main__":
    sys.exit(main())
