#!/usr/bin/python3
"""The command line, against a running copy and with none running.

usage: test_cli.py ROAMWISE XMOVE VERSION

On a private Xvfb (one display, 1920 pixels over 3800 mm, so that a few thousand
pixels make metres) and session bus, in one home with a seeded history:

1. With the program running, each command as a table of cases: exit code and
   output (title, today, --json, chart, achievements, menu, bad usage, export in
   both formats as exact text, import refused).
2. `title --follow` prints the title, then a line at each of two title changes
   made by moving the pointer.
3. `quit` ends the program; it saved.
4. With none running: the commands that need it say so (exit 1); --help,
   --version and export work; import of a good file merges (larger value per
   day) and keeps the history before beside it; import of a file with a bad key
   names it and writes nothing; export, import, export again gives the same.
"""

import glob
import json
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from test_menu import check, focused, search, wait_for  # noqa: E402
from test_tracking import xmove_path  # noqa: E402
from xdesktop import Failure, run_test  # noqa: E402

BIG = [("BIG", (0, 0, 1920, 1080), 3800, 2140)]
MM_PER_PX = 3800 / 1920
READY_SECONDS = 60
OLD_DAY = "2026-11-01"


def run_cli(desktop, roamwise, home, args, timeout=30):
    done = subprocess.run([roamwise, *args], env=desktop.program_env(home),
                          capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def defaults_path(desktop, home):
    return os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise",
                        "defaults.json")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def body(desktop, roamwise, xmove, version):
    notes = []
    home = "cli"
    today = time.strftime("%Y-%m-%d", time.localtime())
    path = defaults_path(desktop, home)
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True, "liveCursor": False,
                   "metersByDay": {OLD_DAY: 812.25, today: 1244.0}}, f)
    desktop.run_tool(["xdotool", "mousemove", "100", "500"])
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    _, medals_text, _ = run_cli(desktop, roamwise, home, ["title", "--json"])
    medals = json.loads(medals_text)["medalsToday"]

    csv = f"day,meters\n{OLD_DAY},812.25\n{today},1244\n"
    js = json.dumps({"metersByDay": {OLD_DAY: 812.25, today: 1244}}, indent=4) + "\n"
    # 1. Running: (arguments, exit code, what stdout must be or hold, what stderr holds).
    cases = [
        (["title"], 0, "1.24 km\n", ""),
        (["today"], 0, "1244.00\n", ""),
        (["title", "--json"], 0, json.dumps({"title": "1.24 km", "meters": 1244,
                                             "medalsToday": medals,
                                             "pointerSource": "x11-record"},
                                            separators=(",", ":")) + "\n", ""),
        (["export"], 0, csv, ""),
        (["export", "--format", "json", "--to", today], 0, js, ""),
        (["export", "--from", today], 0, f"day,meters\n{today},1244\n", ""),
        (["import", "/dev/null"], 1, "", "is running"),
        (["title", "--bogus"], 2, "", "unknown option"),
        (["export", "--format", "xml"], 2, "", "csv or json"),
        (["export", "--from", "2026-13-01"], 2, "", "yyyy-MM-dd"),
        (["import"], 2, "", "one file"),
        (["chart", "now"], 2, "", "no options"),
        (["fly"], 2, "", "unknown command"),
    ]
    for args, code, out, err in cases:
        got = run_cli(desktop, roamwise, home, args)
        check(got[0] == code and got[1] == out and err in got[2],
              f"roamwise {' '.join(args)}: exit {got[0]}, stdout {got[1]!r}, stderr {got[2]!r}; "
              f"expected exit {code}, stdout {out!r}, stderr with {err!r}")
    windows = [(["chart"], "^Roamwise$"), (["achievements"], "^Achievements$"),
               (["menu"], "^Roamwise menu$")]
    for args, name in windows:
        check(run_cli(desktop, roamwise, home, args)[0] == 0, f"roamwise {args[0]} failed")
        shown = wait_for(f"the window of roamwise {args[0]}", lambda: search(desktop, name))
        # A window takes the focus once the program has seen it mapped, which can be
        # after the server shows it. The next opens after that, as for a person:
        # the menu closes when another window takes the focus.
        wait_for(f"the focus on the window of roamwise {args[0]}",
                 lambda: focused(desktop) in shown)
    time.sleep(0.5)
    check(run_cli(desktop, roamwise, home, ["menu"])[0] == 0, "roamwise menu (close) failed")
    wait_for("the menu to close", lambda: not search(desktop, "^Roamwise menu$"))
    notes.append(f"running: {len(cases) + len(windows) + 1} cases")

    # 2. --follow across two changes of the title.
    follower = subprocess.Popen([roamwise, "title", "--follow"], env=desktop.program_env(home),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        check(follower.stdout.readline() == "1.24 km\n", "--follow did not start with the title")
        # The title follows the pointer at most once a second while it moves: each
        # stretch ends with a nudge a second later, as a hand would go on moving.
        def stretch(corners):
            xmove_path(desktop, xmove, corners, 20, 1.1)
            xmove_path(desktop, xmove, [corners[-1], (corners[-1][0], 520)], 20, 0.2)
        stretch([(100, 500), (1100, 500)])  # 1.98 m: 1246.0
        check(follower.stdout.readline() == "1.25 km\n", "--follow missed the first change")
        stretch([(1100, 520), (100, 520), (1100, 520), (100, 520), (1100, 520), (100, 520)])
        check(follower.stdout.readline() == "1.26 km\n", "--follow missed the second change")
    finally:
        follower.send_signal(signal.SIGTERM)
        follower.wait(timeout=10)
    check(follower.returncode == 0, f"--follow ended with {follower.returncode} on SIGTERM")
    notes.append("--follow: 1.24 km, 1.25 km, 1.26 km")

    # 3. quit.
    metres = float(run_cli(desktop, roamwise, home, ["today"])[1])
    check(run_cli(desktop, roamwise, home, ["quit"])[0] == 0, "roamwise quit failed")
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after quit")
    with open(path) as f:
        saved = json.load(f)["metersByDay"][today]
    check(abs(saved - metres) < 0.01 and saved > 1255, f"saved {saved} m, the program had "
          f"{metres} m")

    # 4. None running.
    for args in (["title"], ["today"], ["title", "--follow"], ["chart"], ["achievements"],
                 ["menu"], ["quit"]):
        got = run_cli(desktop, roamwise, home, args)
        check(got[0] == 1 and "not running" in got[2],
              f"roamwise {' '.join(args)} with none running: {got}")
    got = run_cli(desktop, roamwise, home, ["--version"])
    check(got == (0, f"roamwise {version}\n", ""), f"--version: {got}")
    got = run_cli(desktop, roamwise, home, ["--help"])
    check(got[0] == 0 and "export" in got[1] and "--pointer" in got[1], f"--help: {got}")

    # A good import: the larger value of each day.
    good = os.path.join(desktop.dir, "good.csv")
    with open(good, "w") as f:
        f.write(f"day,meters\n{OLD_DAY},900.5\n2026-10-15,42\n{today},1\n")
    before = read_bytes(path)
    got = run_cli(desktop, roamwise, home, ["import", good])
    check(got[0] == 0, f"import of a good file: {got}")
    with open(path) as f:
        days = json.load(f)["metersByDay"]
    check(days == {OLD_DAY: 900.5, "2026-10-15": 42, today: saved}, f"after import: {days}")
    (kept,) = glob.glob(os.path.join(os.path.dirname(path), "defaults-before-import-*.json"))
    check(read_bytes(kept) == before, "the copy kept before the import is not the history before")

    # A bad key: named, nothing written.
    bad = os.path.join(desktop.dir, "bad.json")
    with open(bad, "w") as f:
        json.dump({"metersByDay": {OLD_DAY: 5000, "last tuesday": 3}}, f)
    before = read_bytes(path)
    got = run_cli(desktop, roamwise, home, ["import", bad])
    check(got[0] == 1 and "last tuesday" in got[2], f"import of a bad key: {got}")
    check(read_bytes(path) == before, "a refused import changed the history")
    check(len(glob.glob(os.path.join(os.path.dirname(path), "defaults-before-import-*"))) == 1,
          "a refused import left a copy")

    # Round trip, in both formats.
    for form in ("json", "csv"):
        first = run_cli(desktop, roamwise, home, ["export", "--format", form])
        exported = os.path.join(desktop.dir, f"export.{form}")
        with open(exported, "w") as f:
            f.write(first[1])
        time.sleep(1.1)  # a new second: a copy of its own
        check(run_cli(desktop, roamwise, home, ["import", exported])[0] == 0, "import of export")
        again = run_cli(desktop, roamwise, home, ["export", "--format", form])
        check(first[0] == 0 and again == first, f"{form} round trip: {first} then {again}")
    notes.append(f"none running: import merged {days}; round trips equal")
    return notes


def main():
    roamwise, xmove = (os.path.abspath(p) for p in sys.argv[1:3])
    return run_test("e2e cli", 380, lambda desktop: body(desktop, roamwise, xmove, sys.argv[3]),
                    monitors=BIG)


if __name__ == "__main__":
    sys.exit(main())
