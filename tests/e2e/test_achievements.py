#!/usr/bin/python3
"""The achievements window of the real program, on a real X server.

usage: test_achievements.py ROAMWISE XMOVE

In English and in Russian, each with a history seeded for the case:
- every one of the 29 medals earned and seen: ShowAchievements over D-Bus opens
  one window on the Today tab, a second call only raises it; a click on the
  second segment shows the All tab (ach-<lang>-all.png, and scrolled to its end,
  ach-<lang>-all-end.png; in a tall window, ach-<lang>-all-tall.png; in a window
  520 wide, with fewer medals a row, ach-<lang>-all-520.png, and its Today tab,
  ach-<lang>-today-520.png);
- three medals earned today and not yet seen: the window opens on Today and
  celebrates them: confetti falls from the top edge (ach-<lang>-celebration.png
  mid-way) and is gone some seconds later, leaving the three cards
  (ach-<lang>-today.png); the medals are marked seen;
- nothing earned today: the Today tab's empty state with today's distance as
  a medal (ach-<lang>-empty.png); then the pointer moves the last half metre to
  the first medal, and ShowAchievements gives the open window a new content
  that celebrates it (ach-<lang>-rebuilt.png); Escape closes the window.
The screenshots are left in the working folder, to be looked at.
"""

import datetime
import json
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from test_chart import shoot
from xdesktop import BUS_NAME, CLOCK, Failure, check, run_test

READY_SECONDS = 60
# The narrow width the window is tried at, as a tile of a tiling desktop.
NARROW = 520
WHOLE_TEST_SECONDS = 540
TITLES = {"en": "Achievements", "ru": "Достижения"}
# Two of the confetti's colours (hex sRGB) that neither the pink-violet-blue
# beams nor the medals of the three-medal case (distance blue, daily orange) use.
CONFETTI = ["#34C795", "#E8A73A"]
ALL_IDS = ["eiffel", "burj", "km1", "k5", "k10", "half", "channel", "marathon", "everest",
           "space", "iss", "moon", "day1", "day2", "day5", "pr", "avg", "s7", "s30", "s100",
           "s200", "s365", "lark", "owl", "work", "week", "ny", "pi", "anniv"]


def show_achievements(desktop):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                           "/app/roamwise/Roamwise", "app.roamwise.Roamwise.ShowAchievements"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)
    check(done.returncode == 0, "ShowAchievements failed: " + done.stderr)


def windows(desktop, lang):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLES[lang]}$"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    return done.stdout.split()


def wait_windows(desktop, lang, count, seconds=30):
    deadline = time.monotonic() + seconds
    while len(windows(desktop, lang)) != count:
        check(time.monotonic() < deadline,
              f"expected {count} achievements window(s), found {len(windows(desktop, lang))}")
        time.sleep(0.05)
    return windows(desktop, lang)


def share(desktop, path, colours, crop=None, fuzz="8%"):
    """Share of the pixels of path (or of a crop of it) close to any of colours:
    what is near white already is blackened first, then the colours whitened."""
    argv = ["convert", path]
    if crop:
        argv += ["-crop", crop, "+repage"]
    argv += ["-alpha", "off", "-fuzz", fuzz, "-fill", "black", "-opaque", "white"]
    for colour in colours:
        argv += ["-fill", "white", "-opaque", colour]
    argv += ["-fill", "black", "+opaque", "white", "-format", "%[fx:mean]", "info:"]
    return float(desktop.run_tool(argv))


def bright(desktop, path, crop):
    """Share of near-white pixels in a crop: text and medal labels."""
    argv = ["convert", path, "-crop", crop, "+repage", "-alpha", "off", "-fuzz", "15%",
            "-fill", "white", "-opaque", "white", "-fill", "black", "+opaque", "white",
            "-format", "%[fx:mean]", "info:"]
    return float(desktop.run_tool(argv))


def seed(desktop, home, lang, case):
    today = CLOCK.today()
    yesterday = today - datetime.timedelta(days=1)
    values = {"lang": lang, "loginItemAutoSet": True}
    if case == "all":
        # A long, busy history and every medal already earned and seen.
        days = {(today - datetime.timedelta(days=i)).isoformat(): 3000.0 for i in range(400)}
        values["metersByDay"] = days
        earned = {id: (today - datetime.timedelta(days=5 + i)).isoformat()
                  for i, id in enumerate(ALL_IDS)}
        earned["anniv"] = (today - datetime.timedelta(days=35)).isoformat()
        values["achievementsEarned"] = earned
        values["achievementsSeen"] = ALL_IDS
    elif case == "three":
        # 500 m yesterday (330 m: seen), 1000 m today: 828 m, 1 km and 1 km in a day.
        values["metersByDay"] = {yesterday.isoformat(): 500.0, today.isoformat(): 1000.0}
        values["achievementsEarned"] = {"eiffel": yesterday.isoformat()}
        values["achievementsSeen"] = ["eiffel"]
    else:
        # Half a metre short of the first medal.
        values["metersByDay"] = {today.isoformat(): 329.5}
    if case != "all":
        # The medals of a date (New Year, the day of pi) were earned a year ago, so
        # that on those dates too today's medals are the distance's alone.
        last = today.year - 1
        values["achievementsEarned"] = dict(values.get("achievementsEarned", {}),
                                            ny=f"{last}-01-01", pi=f"{last}-03-14")
        values["achievementsSeen"] = values.get("achievementsSeen", []) + ["ny", "pi"]
    config = desktop.program_env(home)["XDG_CONFIG_HOME"]
    os.makedirs(os.path.join(config, "Roamwise"), exist_ok=True)
    with open(os.path.join(config, "Roamwise", "defaults.json"), "w") as f:
        json.dump(values, f)
    return os.path.join(config, "Roamwise", "defaults.json")


def launch(desktop, roamwise, home, lang, case):
    defaults = seed(desktop, home, lang, case)
    with desktop.log(f"roamwise-{home}.log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program, defaults


def stop(program):
    program.send_signal(signal.SIGTERM)
    check(program.wait(timeout=30) == 0, "exit code after SIGTERM")


def segment_point(frame, index):
    """Screen position of segment index of the tab control: 29 in from the sides,
    under the 53-point title area, 3 points of inset, 2 between segments."""
    x, y, w, _ = frame
    segment = (w - 58 - 6 - 2) / 2
    return int(x + 29 + 3 + index * (segment + 2) + segment / 2), int(y + 53 + 17)


def case_all(desktop, roamwise, lang, notes):
    program, _ = launch(desktop, roamwise, f"all-{lang}", lang, "all")
    show_achievements(desktop)
    (window,) = wait_windows(desktop, lang, 1)
    show_achievements(desktop)
    time.sleep(0.5)
    check(wait_windows(desktop, lang, 1) == [window], "a second ShowAchievements made another window")
    time.sleep(1.0)
    frame = shoot(desktop, window, f"ach-{lang}-opened.png")
    check(frame[2:] == (720, 509), f"the window is {frame[2]} x {frame[3]}, not 720 x 509")

    px, py = segment_point(frame, 1)
    desktop.run_tool(["xdotool", "mousemove", str(px), str(py), "click", "1"])
    desktop.run_tool(["xdotool", "mousemove", str(frame[0] + 5), str(frame[1] + 300)])
    time.sleep(1.5)
    path = f"ach-{lang}-all.png"
    shoot(desktop, window, path)
    # The cards: their titles and labels are white on the dark stage.
    cards = bright(desktop, path, "662x300+29+130")
    check(cards > 0.01, f"{lang}: the All tab shows no medals ({cards:.4f} white)")
    notes.append(f"{lang} all: white {cards:.3f}")

    # Scrolled to the end: the last rows.
    desktop.run_tool(["xdotool", "mousemove", str(frame[0] + 360), str(frame[1] + 300)])
    for _ in range(30):
        desktop.run_tool(["xdotool", "click", "5"])
    time.sleep(1.0)
    desktop.run_tool(["xdotool", "mousemove", str(frame[0] + 5), str(frame[1] + 300)])
    time.sleep(0.5)
    end = f"ach-{lang}-all-end.png"
    shoot(desktop, window, end)
    diff = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", path, end, "null:"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=30)
    moved = float(diff.stderr.split()[0]) if diff.stderr.strip() else -1
    check(moved > 5000, f"{lang}: scrolling the All tab changed {moved} pixels")

    # A tall window shows more rows, over the same stage stretched.
    desktop.run_tool(["xdotool", "windowsize", window, "720", "1040"])
    desktop.run_tool(["xdotool", "windowmove", window, str(frame[0]), "20"])
    time.sleep(1.5)
    shoot(desktop, window, f"ach-{lang}-all-tall.png")

    # A narrow tile, as a tiling desktop gives whatever the window asks for:
    # fewer medals a row, none reaching into the right-hand margin.
    desktop.run_tool(["xdotool", "windowsize", window, str(NARROW), "509"])
    desktop.run_tool(["xdotool", "windowmove", window, str(frame[0]), str(frame[1])])
    desktop.run_tool(["xdotool", "mousemove", str(frame[0] + 5), str(frame[1] + 300)])
    time.sleep(1.5)
    narrow = f"ach-{lang}-all-{NARROW}.png"
    frame = shoot(desktop, window, narrow)
    check(frame[2:] == (NARROW, 509), f"the narrowed window is {frame[2]} x {frame[3]}")
    cards = bright(desktop, narrow, f"{NARROW - 58}x300+29+130")
    margin = bright(desktop, narrow, f"29x300+{NARROW - 29}+130")
    notes.append(f"{lang} all at {NARROW}: white {cards:.3f}, right margin {margin:.4f}")
    check(cards > 0.01, f"{lang}: no medals at {NARROW} wide ({cards:.4f} white)")
    check(margin < cards / 10, f"{lang}: medals reach into the right margin at {NARROW} wide "
                               f"({margin:.4f} white there, {cards:.4f} among the cards)")
    # The Today tab, empty here, at the same width.
    px, py = segment_point(frame, 0)
    desktop.run_tool(["xdotool", "mousemove", str(px), str(py), "click", "1"])
    desktop.run_tool(["xdotool", "mousemove", str(frame[0] + 5), str(frame[1] + 300)])
    time.sleep(1.5)
    shoot(desktop, window, f"ach-{lang}-today-{NARROW}.png")
    stop(program)


def case_three(desktop, roamwise, lang, notes):
    program, defaults = launch(desktop, roamwise, f"three-{lang}", lang, "three")
    show_achievements(desktop)
    (window,) = wait_windows(desktop, lang, 1)
    desktop.run_tool(["xdotool", "mousemove", "5", "1075"])
    shots = []
    for i in range(4):
        time.sleep(0.35)
        path = f"ach-{lang}-celebration-{i}.png"
        shoot(desktop, window, path)
        shots.append((share(desktop, path, CONFETTI, "720x420+0+40"), path))
    best = max(shots)
    os.replace(best[1], f"ach-{lang}-celebration.png")
    for _, p in shots:
        if os.path.exists(p):
            os.remove(p)
    # The pieces live six seconds after the emitter stops; a busy machine draws
    # fewer frames, so wait for the air to clear rather than for a fixed time.
    after = f"ach-{lang}-today.png"
    deadline = time.monotonic() + 40
    time.sleep(8)
    while True:
        shoot(desktop, window, after)
        settled = share(desktop, after, CONFETTI, "720x420+0+40")
        if settled < best[0] / 2 or time.monotonic() > deadline:
            break
        time.sleep(2)
    notes.append(f"{lang} celebration: confetti colours {best[0]:.4f}, after {settled:.4f}")
    check(best[0] > 0.0003, f"{lang}: no confetti in the air ({best[0]:.4f})")
    check(best[0] > 2 * settled, f"{lang}: the confetti did not fall away "
                                 f"({best[0]:.4f} -> {settled:.4f})")
    cards = bright(desktop, after, "662x250+29+160")
    check(cards > 0.005, f"{lang}: no medal cards after the celebration ({cards:.4f})")

    with open(defaults) as f:
        stored = json.load(f)
    # The working day is the seeded one, even where the clock has passed midnight since.
    today = max(stored["metersByDay"])
    check(sorted(stored.get("achievementsSeen", [])) == ["burj", "day1", "eiffel", "km1", "ny",
                                                          "pi"],
          f"{lang}: seen after the celebration: {stored.get('achievementsSeen')}")
    check(stored.get("achSeen") == f"{today}:3", f"{lang}: achSeen is {stored.get('achSeen')}")
    stop(program)


def case_empty(desktop, roamwise, xmove, lang, notes):
    program, _ = launch(desktop, roamwise, f"empty-{lang}", lang, "empty")
    show_achievements(desktop)
    (window,) = wait_windows(desktop, lang, 1)
    desktop.run_tool(["xdotool", "mousemove", "5", "1075"])
    time.sleep(1.5)
    path = f"ach-{lang}-empty.png"
    shoot(desktop, window, path)
    text = bright(desktop, path, "662x80+29+290")
    check(text > 0.005, f"{lang}: the empty Today tab shows nothing ({text:.4f})")
    notes.append(f"{lang} empty: white {text:.3f}")
    header = "300x40+29+120"
    before = bright(desktop, path, header)

    # 2 x 1600 points of 0.3125 mm on the left monitor, under the window: a metre.
    desktop.run_tool([xmove, "path", "100,1000", "900,1000", "100,1000", "900,1000",
                      "100,1000", "--step", "20", "--interval-us", "2000"])
    time.sleep(1.5)
    show_achievements(desktop)
    check(wait_windows(desktop, lang, 1) == [window], f"{lang}: the window was not kept")
    time.sleep(3.5)
    rebuilt = f"ach-{lang}-rebuilt.png"
    shoot(desktop, window, rebuilt)
    after = bright(desktop, rebuilt, header)
    notes.append(f"{lang} rebuilt: header white {before:.3f} -> {after:.3f}")
    check(after > before + 0.05, f"{lang}: no header of the new medal in the rebuilt window "
                                 f"({before:.3f} -> {after:.3f})")

    desktop.run_tool(["xdotool", "windowfocus", "--sync", window])
    desktop.run_tool(["xdotool", "key", "Escape"])
    wait_windows(desktop, lang, 0)
    stop(program)


def run(desktop, roamwise, xmove):
    notes = []
    for lang in ("en", "ru"):
        case_all(desktop, roamwise, lang, notes)
        case_three(desktop, roamwise, lang, notes)
        case_empty(desktop, roamwise, xmove, lang, notes)
    return notes


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, xmove = (os.path.abspath(path) for path in sys.argv[1:])
    return run_test("e2e achievements", WHOLE_TEST_SECONDS,
                    lambda desktop: run(desktop, roamwise, xmove))


if __name__ == "__main__":
    sys.exit(main())
