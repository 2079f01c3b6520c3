#!/usr/bin/python3
"""The program as a desktop program: tray title, D-Bus, single instance, login
item, and sleep and wake.

usage: test_shell.py ROAMWISE XMOVE FAKELOGIND

On its own Xvfb with a tray host, its own session bus, and a second private bus
standing in for the system bus (where FAKELOGIND plays systemd-logind):

1. Title: from saved metres and live movement, over D-Bus (Title, TodayMeters)
   and with PropertiesChanged; a screenshot of the tray is left in the working
   folder as tray-shot.png.
2. Launching the same binary again: the new process exits, the running one is
   told it was opened again (org.freedesktop.Application.Activate).
3. Launching a copy from another path: it replaces the running one, which saves
   on the way out; the totals carry over exactly.
4. Login item: written on the first run only; ToggleLogin adds and removes it.
5. SIGTERM saves.
6. Sleep and wake: the program holds a delay lock, saves before letting it go,
   and after wake books to a new working day, even within minutes of the last
   movement (the program runs in a zone where midnight falls during the test).
"""

import datetime
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from test_tracking import move, worth
from xdesktop import BUS_CONFIG, BUS_NAME, CLOCK, Failure, check, run_test

PATH = "/app/roamwise/Roamwise"
IFACE = "app.roamwise.Roamwise"
READY_SECONDS = 60
EXIT_SECONDS = 30
WHOLE_TEST_SECONDS = 240
TOLERANCE = 0.005
# Two laps of a rectangle on the left monitor: 6800 pixels, 2.125 metres.
LAPS = [(100, 100), (900, 100), (900, 1000), (100, 1000), (100, 100),
        (900, 100), (900, 1000), (100, 1000), (100, 100)]


def close_enough(actual, expected, tolerance=TOLERANCE):
    return isinstance(actual, (int, float)) and abs(actual - expected) <= tolerance * expected


def dbus(desktop, *args, timeout=10):
    return subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                          env=desktop.tool_env(), capture_output=True, text=True,
                          timeout=timeout)


def get(desktop, name):
    """A property of the running program, or None when it does not answer."""
    done = dbus(desktop, f"--dest={BUS_NAME}", PATH, "org.freedesktop.DBus.Properties.Get",
                f"string:{IFACE}", f"string:{name}")
    if done.returncode != 0:
        return None
    value = done.stdout.split("variant", 1)[1].split(None, 1)
    kind, text = value[0], value[1].strip()
    return text.strip('"') if kind == "string" else float(text)


def call(desktop, method):
    done = dbus(desktop, f"--dest={BUS_NAME}", PATH, f"{IFACE}.{method}")
    check(done.returncode == 0, f"{method} over D-Bus failed: {done.stderr}")


def owner_pid(desktop):
    done = dbus(desktop, "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{BUS_NAME}")
    return int(done.stdout.split()[-1]) if done.returncode == 0 else None


def wait_ready(desktop, program):
    """Until program answers with its title: launched, counting, and on the bus."""
    deadline = time.monotonic() + READY_SECONDS
    while get(desktop, "Title") is None or owner_pid(desktop) != program.pid:
        check(program.poll() is None, f"the program exited ({program.returncode}) at launch")
        check(time.monotonic() < deadline, f"not on the bus after {READY_SECONDS} s")
        time.sleep(0.1)


def wait_exit(program, what, seconds=EXIT_SECONDS):
    try:
        code = program.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: still running after {seconds} s")
    check(code == 0, f"{what}: exit code {code}")


def start(desktop, binary, home, name, env=None):
    with desktop.log(name + ".log") as log:
        return desktop.spawn([binary], env=env or desktop.program_env(home),
                             stdout=log, stderr=log)


def files(desktop, home):
    config = desktop.program_env(home)["XDG_CONFIG_HOME"]
    return (os.path.join(config, "Roamwise", "defaults.json"),
            os.path.join(config, "autostart", "roamwise.desktop"))


def read_defaults(desktop, home):
    with open(files(desktop, home)[0]) as f:
        return json.load(f)


def shell(desktop, roamwise, xmove):
    """Steps 1 to 5, in one home."""
    home = "shell"
    defaults_path, entry_path = files(desktop, home)
    today = CLOCK.day()
    os.makedirs(os.path.dirname(defaults_path))
    with open(defaults_path, "w") as f:
        json.dump({"metersByDay": {today: 1234.0}, "lang": "en"}, f)

    with desktop.log("monitor.log") as log:
        desktop.spawn(["dbus-monitor", "--session",
                       f"type='signal',path='{PATH}',member='PropertiesChanged'",
                       "type='method_call',interface='org.freedesktop.Application'"],
                      env=desktop.tool_env(), stdout=log, stderr=subprocess.DEVNULL)
    monitor_path = desktop.logs[-1]

    first = start(desktop, roamwise, home, "first")
    wait_ready(desktop, first)
    check(get(desktop, "Title") == "1.23 km", f"title at launch: {get(desktop, 'Title')}")
    medals = get(desktop, "MedalsToday")
    check(get(desktop, "LatestVersion") == "", "a newer version without an update server")

    # 1. Movement reaches the title within a second, and the bus says so.
    moved = worth(move(desktop, xmove, LAPS))
    time.sleep(1.5)
    title = get(desktop, "Title")
    metres = get(desktop, "TodayMeters")
    check(close_enough(metres - 1234.0, moved), f"TodayMeters {metres}, expected 1234 + {moved}")
    check(title == "%.2f km" % (metres / 1000), f"title {title} for {metres} m")
    check(title == "1.24 km", f"title after {moved:.3f} m: {title}")
    time.sleep(0.5)
    with open(monitor_path) as f:
        seen = f.read()
    check('string "Title"' in seen and 'string "1.24 km"' in seen and "TodayMeters" in seen,
          "no PropertiesChanged with the new title:\n" + seen)
    shot = os.path.abspath("tray-shot.png")
    desktop.run_tool(["import", "-window", "root", shot])

    # 4. The first run put itself into autostart, with its own path.
    with open(entry_path) as f:
        entry = f.read()
    check(f'\nExec="{roamwise}"\n' in entry, "autostart entry:\n" + entry)
    os.remove(entry_path)

    # 2. The same build again: it hands over and leaves.
    again = start(desktop, roamwise, home, "again")
    wait_exit(again, "second launch of the same build", 20)
    check(first.poll() is None and owner_pid(desktop) == first.pid,
          "the running copy did not stay")
    time.sleep(0.3)
    with open(monitor_path) as f:
        check("member=Activate" in f.read(), "the running copy was not told it was re-opened")

    # 3. Another build (a copy elsewhere): it takes over, with the totals.
    before = get(desktop, "TodayMeters")
    other = os.path.join(desktop.dir, "other build", "roamwise")
    os.makedirs(os.path.dirname(other))
    shutil.copy2(roamwise, other)
    second = start(desktop, other, home, "second")
    wait_exit(first, "the replaced copy", 20)
    wait_ready(desktop, second)
    after = get(desktop, "TodayMeters")
    check(after == before, f"totals did not carry over: {before} -> {after}")
    check(not os.path.exists(entry_path), "the login item came back after being removed")

    call(desktop, "ToggleLogin")
    with open(entry_path) as f:
        check(f'\nExec="{other}"\n' in f.read(), "ToggleLogin did not add the entry")
    call(desktop, "ToggleLogin")
    check(not os.path.exists(entry_path), "ToggleLogin did not remove the entry")

    # 5. SIGTERM saves.
    final = get(desktop, "TodayMeters")
    second.send_signal(signal.SIGTERM)
    wait_exit(second, "SIGTERM")
    stored = read_defaults(desktop, home)
    saved = stored["metersByDay"][today]
    # 1234 m on the first day earns its medals at launch, credited to today.
    credited = [day for day in stored.get("achievementsEarned", {}).values() if day == today]
    check(medals and medals == len(credited),
          f"MedalsToday was {medals}, the defaults credit {len(credited)} to today")
    # dbus-send prints six significant digits.
    check(close_enough(saved, final, 1e-5), f"saved {saved}, the program had {final}")
    return f"shell: {moved:.4f} m moved, title {title}, handed over {after:.4f} m; {shot}"


def late_zone(seconds_to_midnight):
    """A POSIX TZ whose local time is now that many seconds before midnight."""
    now = datetime.datetime.fromtimestamp(int(CLOCK.time()), datetime.timezone.utc)
    target = (now + datetime.timedelta(days=1)).replace(hour=0, minute=0, second=0)
    offset = int((target - datetime.timedelta(seconds=seconds_to_midnight) - now)
                 .total_seconds()) % 86400
    if offset > 43200:
        offset -= 86400
    sign = "-" if offset >= 0 else "+"  # POSIX counts west of Greenwich as positive
    h, rest = divmod(abs(offset), 3600)
    return f"RWT{sign}{h}:{rest // 60:02d}:{rest % 60:02d}", offset


def logind_stand_in(desktop, fakelogind):
    """A private system bus with FAKELOGIND on it. Returns the bus address,
    ask(command) -> answer line, and locks_become(n), which waits until the
    program holds n sleep locks."""
    with desktop.log("systembus.log") as log:
        bus = desktop.spawn(["dbus-daemon", f"--config-file={BUS_CONFIG}", "--nofork",
                             "--print-address=1"], stdout=subprocess.PIPE, stderr=log)
    check(select.select([bus.stdout], [], [], 20)[0], "no system bus stand-in")
    system_bus = bus.stdout.readline().decode().strip()
    env = desktop.tool_env()
    env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus
    with desktop.log("fakelogind.log") as log:
        logind = desktop.spawn([fakelogind], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=log, text=True)

    def ask(command):
        if command:
            logind.stdin.write(command + "\n")
            logind.stdin.flush()
        check(select.select([logind.stdout], [], [], 20)[0], f"logind: no answer to {command}")
        return logind.stdout.readline().strip()

    def locks_become(n):
        deadline = time.monotonic() + 10
        while ask("locks") != f"locks {n}":
            check(time.monotonic() < deadline, f"the program does not hold {n} sleep lock(s)")
            time.sleep(0.1)

    check(ask(None) == "ready", "logind stand-in did not start")
    return system_bus, ask, locks_become


def sleep_and_wake(desktop, roamwise, xmove, fakelogind):
    """Step 6."""
    system_bus, ask, locks_become = logind_stand_in(desktop, fakelogind)
    zone, offset = late_zone(40)
    local = lambda: (datetime.datetime.fromtimestamp(CLOCK.time(), datetime.timezone.utc)
                     + datetime.timedelta(seconds=offset)).replace(tzinfo=None)
    day = local().strftime("%Y-%m-%d")
    home = "sleeper"
    program_env = desktop.program_env(home, time_zone=zone)
    program_env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus
    program = start(desktop, roamwise, home, "sleeper", program_env)
    wait_ready(desktop, program)
    locks_become(1)

    evening_path = move(desktop, xmove, [(100, 100), (900, 100), (900, 600)])
    evening = worth(evening_path)
    time.sleep(1.2)
    check(local().strftime("%Y-%m-%d") == day, "too slow: midnight came before the sleep")
    check(ask("sleep") == "slept 0", "the program did not let go of its lock before sleep")
    saved = read_defaults(desktop, home)["metersByDay"].get(day)
    check(close_enough(saved, evening), f"saved before sleep: {saved}, expected {evening}")

    while local().strftime("%Y-%m-%d") == day:
        time.sleep(0.2)
    time.sleep(0.5)
    next_day = local().strftime("%Y-%m-%d")
    check(ask("wake") == "woke", "logind stand-in did not wake")
    locks_become(1)
    # The program still knows where the pointer was: the hop to the first new
    # position counts too.
    night = worth(evening_path[-1:] +
                  move(desktop, xmove, [(800, 900), (200, 900), (200, 300), (700, 300)]))
    time.sleep(1.2)
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM after wake")

    saved = read_defaults(desktop, home)
    days, hours = saved["metersByDay"], saved["metersByHour"]
    check(close_enough(days.get(day), evening) and close_enough(hours[day][23], evening),
          f"evening: {days.get(day)} (hour 23: {hours.get(day, [0] * 24)[23]}), expected {evening}")
    check(close_enough(days.get(next_day), night) and close_enough(hours[next_day][0], night),
          f"after wake: {days.get(next_day)}, expected {night} in {next_day} hour 0")
    return f"sleep and wake: {evening:.4f} m before midnight, {night:.4f} m after wake on {next_day}"


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, xmove, fakelogind = (os.path.abspath(p) for p in sys.argv[1:])
    os.environ["TZ"] = "UTC"
    time.tzset()

    def scenes(desktop):
        with desktop.log("trayer.log") as log:
            desktop.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                           "request", "--height", "32", "--SetDockType", "true"],
                          env=desktop.tool_env(), stdout=log, stderr=log)
        return [shell(desktop, roamwise, xmove),
                sleep_and_wake(desktop, roamwise, xmove, fakelogind)]

    return run_test("e2e shell", WHOLE_TEST_SECONDS, scenes)


if __name__ == "__main__":
    sys.exit(main())
