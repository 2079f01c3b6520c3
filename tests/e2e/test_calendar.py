#!/usr/bin/python3
"""The real program at one moment of the calendar: xdesktop's CLOCK, which the
calendar sweep (tests/calendar/sweep.sh) sets to New Year, leap days, the nights
the clocks change, a year's last seconds, a weekend and midnight itself.

usage: test_calendar.py ROAMWISE XMOVE

With 700 m yesterday and 1234 m today on a private Xvfb and bus:
1. The title is today's, "1.23 km"; `today` says 1234.00; the medals reached on
   each day are credited to it (New Year's to whichever of the two is 1 January),
   and MedalsToday counts today's.
2. The pointer moves; where a new hour is near (the clocks changing, midnight),
   again once it has come: the working day goes on, so after quitting every metre
   is today's (the day the program started on), in the slots of the hours it was
   moved in (past midnight the last), and the calendar's new day has no row.
3. An import of tomorrow is refused; one of yesterday's figure merges into it and
   leaves today alone.
Every expectation comes from the clock's date, never from a date written here.
"""

import datetime
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import CLOCK, check, run_test, wait_for

READY_SECONDS = 60
WHOLE_TEST_SECONDS = 110
# A new hour (or day) this close ahead is waited for, to move again past it.
NEAR_SECONDS = 60
YESTERDAY_M, TODAY_M = 700.0, 1234.0


def cli(desktop, roamwise, home, *args):
    done = subprocess.run([roamwise, *args], env=desktop.program_env(home),
                          capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


def defaults(desktop, home):
    path = os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise",
                        "defaults.json")
    with open(path) as f:
        return json.load(f)


def expected_medals(yesterday, today):
    """The medals 700 m yesterday and 1234 m today earn, by the day of each."""
    medals = {"eiffel": yesterday, "burj": today, "km1": today, "day1": today}
    for day in (yesterday, today):
        if day.endswith("-01-01"):
            medals["ny"] = day
    return medals


def run(desktop, roamwise, xmove):
    started = CLOCK.now()
    today, yesterday = CLOCK.day(), CLOCK.day(-1)
    home = "calendar"
    config = desktop.program_env(home)["XDG_CONFIG_HOME"]
    os.makedirs(os.path.join(config, "Roamwise"))
    with open(os.path.join(config, "Roamwise", "defaults.json"), "w") as f:
        json.dump({"metersByDay": {yesterday: YESTERDAY_M, today: TODAY_M}, "lang": "en",
                   "loginItemAutoSet": True, "liveCursor": False}, f)
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    notes = [f"at {started.isoformat(' ', 'seconds')} {time.tzname[0]}"]

    # 1. Today's figures and medals.
    check(desktop.title() == "1.23 km", f"title {desktop.title()!r}")
    check(cli(desktop, roamwise, home, "today") == (0, "1234.00\n", ""), "today")
    wanted = expected_medals(yesterday, today)
    earned = wait_for("the medals in the defaults",
                      lambda: defaults(desktop, home).get("achievementsEarned"))
    check(earned == wanted, f"medals {earned}, expected {wanted}")
    medals_today = int(desktop.property("MedalsToday") or -1)
    check(medals_today == list(wanted.values()).count(today),
          f"MedalsToday {medals_today}, expected {list(wanted.values()).count(today)}")

    # 2. Movement, and again past the hour when a new one is near.
    def move(path):
        before = float(desktop.property("TodayMeters") or 0)
        subprocess.run([xmove, "path", *path, "--step", "5", "--interval-us", "2000"],
                       env=desktop.tool_env(), check=True, capture_output=True, timeout=30)
        metres = lambda: float(desktop.property("TodayMeters") or 0)
        wait_for("the distance to grow", lambda: metres() > before)
        # Booked at most once a second: settled when two looks 1.5 s apart agree.
        last = [metres()]

        def settled():
            time.sleep(1.5)
            now = metres()
            done, last[0] = now == last[0], now
            return done and now

        return wait_for("the distance to settle", settled)

    def slot(t):
        """The hour slot of today a booking at t goes to: past midnight, the last."""
        local = time.localtime(t)
        return local.tm_hour if time.strftime("%Y-%m-%d", local) == today else 23

    slots = {slot(CLOCK.time())}
    metres = move(["100,100", "700,100", "700,500"])
    slots.add(slot(CLOCK.time()))
    local = time.localtime(CLOCK.time())
    to_next_hour = 3600 - (local.tm_min * 60 + local.tm_sec)
    if to_next_hour < NEAR_SECONDS:
        # Across the hour (the clocks changing, a new day): the working day goes on.
        time.sleep(to_next_hour + 1)
        slots.add(slot(CLOCK.time()))
        metres = move(["700,500", "100,500", "100,900"])
        slots.add(slot(CLOCK.time()))
        title = desktop.title() or ""
        check(title.endswith(" km") and abs(float(title[:-3]) - metres / 1000) <= 0.0051,
              f"title {title!r} past the hour, after {metres} m")
        notes.append(f"past the hour: {metres:.3f} m on {today}, "
                     f"{time.strftime('%H:%M:%S %Z', time.localtime(CLOCK.time()))}")
    check(cli(desktop, roamwise, home, "quit")[0] == 0, "quit")
    wait_for("the program to quit", lambda: program.poll() is not None, 20)
    stored = defaults(desktop, home)
    days = stored["metersByDay"]
    # dbus-send prints six significant digits.
    check(set(days) == {yesterday, today} and abs(days[today] - metres) < 1e-5 * metres,
          f"saved {days}, expected {metres} m on {today}")
    hours = stored.get("metersByHour", {})
    booked = {h for h, m in enumerate(hours.get(today, [])) if m > 0}
    check(set(hours) == {today} and booked and booked <= slots,
          f"hours booked {hours}, expected slots among {sorted(slots)} of {today}")

    # 3. Imports: a day after the calendar's today refused, naming its line, and
    # nothing written; yesterday's larger figure merged in, today's left as it is.
    path = os.path.join(desktop.dir, "import.csv")
    tomorrow = (CLOCK.today() + datetime.timedelta(days=1)).isoformat()
    with open(path, "w") as f:
        f.write(f"day,meters\n{yesterday},900.5\n{tomorrow},100\n")
    before = defaults(desktop, home)
    code, _, err = cli(desktop, roamwise, home, "import", path)
    check(code == 1 and f"line 3: {tomorrow} is after today" in err
          and defaults(desktop, home) == before, f"import of {tomorrow}: {code} {err!r}")
    with open(path, "w") as f:
        f.write(f"day,meters\n{yesterday},900.5\n")
    code, _, err = cli(desktop, roamwise, home, "import", path)
    check(code == 0, f"import: {code} {err}")
    code, out, _ = cli(desktop, roamwise, home, "export")
    rows = {day: float(m) for day, m in (line.split(",") for line in out.splitlines()[1:])}
    check(code == 0 and out.startswith("day,meters\n")
          and rows == {yesterday: 900.5, today: days[today]}, f"export after the import: {out!r}")
    notes.append(f"{today}: {days[today]:.3f} m, medals {sorted(wanted)}")
    return notes


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, xmove = (os.path.abspath(path) for path in sys.argv[1:])
    return run_test("e2e calendar", WHOLE_TEST_SECONDS, lambda desktop: run(desktop, roamwise, xmove))


if __name__ == "__main__":
    sys.exit(main())
