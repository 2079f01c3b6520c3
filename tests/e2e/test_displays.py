#!/usr/bin/python3
"""Display sizes: seen, corrected, and measured with.

usage: test_displays.py ROAMWISE XMOVE

On a private Xvfb with two RandR monitors, MAIN (960 pixels over 300 mm) and
PROJ (960 pixels reporting 0 mm, like a projector or a virtual display), and a
private session bus:

1. `roamwise displays` (text and --json) shows PROJ on the fallback width and
   MAIN on its reported one; the menu shows its row (menu-display-unknown.png).
2. `roamwise calibrate` refuses a width no display could have and a display that
   is not there, with the reason, and stores nothing; it takes a diagonal and a
   width, and the bus's Displays says the same.
3. A known XTEST path on PROJ books exactly its metres at the new width.
4. The calibration window opens on PROJ (screenshots calibrate-en.png and, after
   a restart in Russian, calibrate-ru.png); a diagonal typed into it and Return
   store the width that diagonal gives.
5. After a restart the width is still used; --reset goes back to the fallback
   and leaves no "displaySizes" behind.
"""

import json
import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from test_chart import geometry, shoot  # noqa: E402
from test_cli import defaults_path, run_cli  # noqa: E402
from test_menu import check, search, wait_for  # noqa: E402
from test_tracking import xmove_path  # noqa: E402
from xdesktop import Failure, run_test  # noqa: E402

MONITORS = [
    ("MAIN", (0, 0, 960, 1080), 300, 340),
    ("PROJ", (960, 0, 960, 1080), 0, 0),
]
READY_SECONDS = 60
# Recorded motion comes with its positions, so the path is booked exactly; a
# hair is left for the float sums.
TOLERANCE = 0.0005


def diagonal_width(inches, w, h):
    return inches * 25.4 * w / math.hypot(w, h)


def figures(desktop, roamwise, home):
    code, out, err = run_cli(desktop, roamwise, home, ["title", "--json"])
    check(code == 0, f"title --json: {code} {err}")
    return json.loads(out)


def displays(desktop, roamwise, home):
    code, out, err = run_cli(desktop, roamwise, home, ["displays", "--json"])
    check(code == 0, f"displays --json: {code} {err}")
    return {d["name"]: d for d in json.loads(out)}


def start(desktop, roamwise, home, log_name):
    with desktop.log(log_name) as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program


def quit_program(desktop, roamwise, home, program):
    check(run_cli(desktop, roamwise, home, ["quit"])[0] == 0, "roamwise quit failed")
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after quit")


def calibration_window(desktop):
    return wait_for("the calibration window",
                    lambda: search(desktop, "^(Display size|Размер дисплея)$"))[0]


def body(desktop, roamwise, xmove):
    notes = []
    home = "displays"
    path = defaults_path(desktop, home)
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True, "liveCursor": False}, f)
    desktop.run_tool(["xdotool", "mousemove", "100", "500"])
    program = start(desktop, roamwise, home, "roamwise.log")

    # 1. What each display says and what is used.
    code, out, err = run_cli(desktop, roamwise, home, ["displays"])
    lines = out.splitlines()
    check(code == 0 and len(lines) == 2, f"displays: {code} {out!r} {err!r}")
    check(lines[0] == "MAIN  MAIN-960x1080  960×1080 px  reported 300 mm  used 300 mm  reported",
          f"displays, MAIN: {lines[0]!r}")
    check(lines[1] == "PROJ  PROJ-960x1080  960×1080 px  reported 0 mm  used 211.2 mm  fallback",
          f"displays, PROJ: {lines[1]!r}")
    listed = displays(desktop, roamwise, home)
    check(listed["PROJ"] == {"name": "PROJ", "identity": "PROJ-960x1080", "x": 960, "y": 0,
                             "width": 960, "height": 1080, "reportedMm": 0, "usedMm": 211.2,
                             "source": "fallback"}, f"displays --json: {listed['PROJ']}")
    notes.append(lines[1])
    # The menu says so (its rows are checked in the unit tests; this is its look).
    check(run_cli(desktop, roamwise, home, ["menu"])[0] == 0, "roamwise menu")
    menu = wait_for("the menu", lambda: search(desktop, "^Roamwise menu$"))[0]
    time.sleep(0.6)
    shoot(desktop, menu, "menu-display-unknown.png")
    check(run_cli(desktop, roamwise, home, ["menu"])[0] == 0, "roamwise menu (close)")
    wait_for("the menu to close", lambda: not search(desktop, "^Roamwise menu$"))

    # 2. Refusals, then a diagonal and a width.
    for args, reason in ((["PROJ", "--width-mm", "20"], "0.05 to 2 mm a pixel"),
                         (["NOPE", "--width-mm", "400"], "no display called \"NOPE\""),
                         (["PROJ", "--width-mm", "-3"], "a number above 0"),
                         (["PROJ", "--width-mm", "400", "--reset"], "one of")):
        code, out, err = run_cli(desktop, roamwise, home, ["calibrate", *args])
        check(code in (1, 2) and reason in err, f"calibrate {args}: {code} {out!r} {err!r}")
    with open(path) as f:
        check("displaySizes" not in json.load(f), "a refused width was stored")

    code, out, err = run_cli(desktop, roamwise, home, ["calibrate", "PROJ", "--diagonal-in", "21.5"])
    width = round(diagonal_width(21.5, 960, 1080), 2)
    check(code == 0 and f"used {width:g} mm  user" in out, f"calibrate --diagonal-in: {out!r} {err!r}")
    code, out, err = run_cli(desktop, roamwise, home, ["calibrate", "PROJ", "--width-mm", "480"])
    check(code == 0 and out.endswith("used 480 mm  user\n"), f"calibrate --width-mm: {out!r} {err!r}")
    bus = subprocess.run(["gdbus", "call", "--session", "--dest", "app.roamwise.Roamwise",
                          "--object-path", "/app/roamwise/Roamwise", "--method",
                          "app.roamwise.Roamwise.Displays"], env=desktop.tool_env(),
                         capture_output=True, text=True, timeout=10).stdout
    check("'usedMm': <480.0>" in bus and "'source': <'user'>" in bus, f"Displays on the bus: {bus}")
    with open(path) as f:
        check(json.load(f).get("displaySizes") == {"PROJ-960x1080": 480},
              "the width was not written at once")

    # 3. A known path on PROJ at 0.5 mm a pixel.
    before = figures(desktop, roamwise, home)["meters"]
    xmove_path(desktop, xmove, [(1000, 100)], 10, 0.5)
    sent = []
    for a, b in (((1000, 100), (1900, 100)), ((1900, 100), (1900, 1000)),
                 ((1900, 1000), (1100, 400))):
        sent += xmove_path(desktop, xmove, [a, b], 10)
    length = sum(math.hypot(bx - ax, by - ay) for (ax, ay), (bx, by) in zip(sent, sent[1:])
                 if (ax, ay) != (bx, by))
    expected = length * 0.480 / 960
    booked = figures(desktop, roamwise, home)["meters"] - before
    check(abs(booked - expected) <= TOLERANCE * expected,
          f"booked {booked:.4f} m on PROJ, the path is worth {expected:.4f} m at 480 mm "
          f"({length * 0.00022:.4f} m at the fallback)")
    notes.append(f"path on PROJ: {booked:.4f} m booked, {expected:.4f} m expected")

    # 4. The window, on PROJ; a typed diagonal and Return.
    check(run_cli(desktop, roamwise, home, ["calibrate", "PROJ"])[0] == 0, "calibrate PROJ")
    window = calibration_window(desktop)
    x, _, w, _ = geometry(desktop, window)
    check(960 <= x and x + w <= 1920, f"the calibration window is not on PROJ: x {x}, width {w}")
    time.sleep(0.8)
    shoot(desktop, window, "calibrate-en.png")
    desktop.run_tool(["xdotool", "type", "--delay", "50", "27"])
    time.sleep(0.3)
    shoot(desktop, window, "calibrate-typed.png")
    desktop.run_tool(["xdotool", "key", "Return"])
    width = round(diagonal_width(27, 960, 1080), 2)
    wait_for("the typed diagonal stored",
             lambda: displays(desktop, roamwise, home)["PROJ"]["usedMm"] == width)
    notes.append(f"typed 27 in: {width} mm")

    # 5. A restart keeps it; in Russian this time.
    quit_program(desktop, roamwise, home, program)
    with open(path) as f:
        stored = json.load(f)
    check(stored.get("displaySizes") == {"PROJ-960x1080": width}, f"stored: {stored}")
    stored["lang"] = "ru"
    with open(path, "w") as f:
        json.dump(stored, f)
    program = start(desktop, roamwise, home, "roamwise-2.log")
    proj = displays(desktop, roamwise, home)["PROJ"]
    check(proj["usedMm"] == width and proj["source"] == "user", f"after a restart: {proj}")
    check(run_cli(desktop, roamwise, home, ["calibrate", "PROJ"])[0] == 0, "calibrate PROJ (ru)")
    window = calibration_window(desktop)
    time.sleep(0.8)
    shoot(desktop, window, "calibrate-ru.png")

    code, out, err = run_cli(desktop, roamwise, home, ["calibrate", "PROJ", "--reset"])
    check(code == 0 and out.endswith("used 211.2 mm  fallback\n"), f"--reset: {out!r} {err!r}")
    quit_program(desktop, roamwise, home, program)
    with open(path) as f:
        check("displaySizes" not in json.load(f), "--reset left the width stored")
    return notes


def main():
    roamwise, xmove = (os.path.abspath(p) for p in sys.argv[1:3])
    return run_test("e2e displays", 240, lambda desktop: body(desktop, roamwise, xmove),
                    monitors=MONITORS)


if __name__ == "__main__":
    sys.exit(main())
