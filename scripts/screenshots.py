#!/usr/bin/python3
"""Draws the real program for docs/screenshots/: on a private Xvfb (one display of
1280x800 pixels and 331x207 mm) with a compositor and an XEmbed tray (trayer) at
the top, a private session bus, a fixed history and a fixed date and time
(libfaketime), in English and once in Russian.

usage: screenshots.py ROAMWISE OUTPUT_FOLDER

Pictures: chart.png (the chart window, a week), chart-ru.png (the same in
Russian), menu.png (the glass menu under the tray item), celebration.png (the
achievements window celebrating three new medals), bubble.png (a remark beside
the pointer), calibrate.png (the window that measures a display),
tray.png (the tray item at 24 px, enlarged four times) and focus-ring.png (the
chart driven from the keyboard: Tab, Tab, Right light the first bar, the ring round
the bars).
"""

import datetime
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.dont_write_bytecode = True

from xdesktop import BUS_NAME, Desktop  # noqa: E402

# The day the pictures are of: a Thursday afternoon.
NOW = datetime.datetime(2026, 12, 17, 15, 40)
MONITOR = [("DP-1", (0, 0, 1280, 800), 331, 207)]
TRAY_HEIGHT = 24
BACKGROUND = ("gradient:#3a4f6e-#1f2838", "1280x800")


def history(today):
    """A year of plausible days: more on working days, a little on weekends,
    a slow rise over the months, and today's afternoon so far."""
    days, hours = {}, {}
    for back in range(1, 366):
        day = today - datetime.timedelta(days=back)
        weekday = day.weekday() < 5
        wave = 1 + 0.25 * ((back * 37) % 11 - 5) / 5
        trend = 1 - back / 900
        metres = (1650 if weekday else 420) * wave * trend
        days[day.isoformat()] = round(metres, 1)
    hours_today = [0] * 8 + [95, 160, 210, 140, 60, 130, 190, 120] + [0] * 8
    days[today.isoformat()] = float(sum(hours_today))
    hours[today.isoformat()] = [float(h) for h in hours_today]
    return days, hours


def seed(desktop, home, values):
    config = os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump(values, f)


def program_env(desktop, home):
    env = desktop.program_env(home, time_zone="Europe/Berlin")
    env["FAKETIME"] = "@" + NOW.strftime("%Y-%m-%d %H:%M:%S")
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    env["LD_PRELOAD"] = libfaketime()
    return env


def libfaketime():
    for folder in ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/faketime"):
        path = os.path.join(folder, "libfaketime.so.1")
        if os.path.exists(path):
            return path
    sys.exit("screenshots.py: libfaketime is missing (apt install faketime)")


class Session:
    """One run of the program in its own home."""

    def __init__(self, desktop, roamwise, home, values):
        self.desktop = desktop
        seed(desktop, home, values)
        with desktop.log(home + ".log") as log:
            self.program = desktop.spawn([roamwise], env=program_env(desktop, home), stdout=log,
                                         stderr=log)
        desktop.wait_until_counting(self.program, 60)

    def call(self, method, *args):
        subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                        "/app/roamwise/Roamwise", f"app.roamwise.Roamwise.{method}", *args],
                       env=self.desktop.tool_env(), check=True, capture_output=True, timeout=20)

    def quit(self):
        self.call("Quit")
        self.program.wait(timeout=30)


def tool(desktop, *argv):
    return subprocess.run(argv, env=desktop.tool_env(), check=True, capture_output=True,
                          text=True, timeout=30).stdout


def window(desktop, name, seconds=20, with_id=False):
    """(x, y, width, height) of the largest visible window called name (the tray
    item's window may share the chart's name); with_id, also its window id."""
    deadline = time.monotonic() + seconds
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                               env=desktop.tool_env(), capture_output=True, text=True).stdout
        boxes = []
        for wid in found.split():
            shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                   env=desktop.tool_env(), capture_output=True, text=True).stdout
            geometry = dict(line.split("=") for line in shell.split() if "=" in line)
            if all(k in geometry for k in ("X", "Y", "WIDTH", "HEIGHT")):
                boxes.append((tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")),
                              wid))
        boxes = [b for b in boxes if b[0][2] > 100]
        if boxes:
            box, wid = max(boxes, key=lambda b: b[0][2] * b[0][3])
            return (box, wid) if with_id else box
        if time.monotonic() > deadline:
            sys.exit(f"screenshots.py: no window {name!r}")
        time.sleep(0.1)


def item(desktop):
    """(x, y, width, height) of the tray item's window in the tray."""
    found = tool(desktop, "xdotool", "search", "--onlyvisible", "--class", "^roamwise$").split()
    for wid in found:
        shell = tool(desktop, "xdotool", "getwindowgeometry", "--shell", wid)
        geometry = dict(line.split("=") for line in shell.split() if "=" in line)
        box = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        if box[3] <= TRAY_HEIGHT:
            return box
    sys.exit("screenshots.py: no tray item in the tray")


def shoot(desktop, path, box, scale=None):
    x, y, w, h = box
    x, y = max(0, x), max(0, y)
    argv = ["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    if scale:
        argv += ["-filter", "point", "-resize", f"{scale}%"]
    tool(desktop, *argv, path)


def around(box, margin):
    x, y, w, h = box
    return (x - margin, y - margin, w + 2 * margin, h + 2 * margin)


def chart_window(desktop, roamwise, home, lang):
    """The program with the year of history, its chart window open: the session,
    the window's box and its id."""
    days, hours = history(NOW.date())
    session = Session(desktop, roamwise, home, {
        "lang": lang, "loginItemAutoSet": True, "metersByDay": days, "metersByHour": hours,
        "achievementsEarned": {"eiffel": "2026-01-20", "km1": "2026-01-21"},
        "achievementsSeen": ["eiffel", "km1"]})
    session.call("ShowChart")
    return (session, *window(desktop, "Roamwise", with_id=True))


def chart(desktop, roamwise, out, lang, name):
    session, box, _ = chart_window(desktop, roamwise, f"chart-{lang}", lang)
    # Over Monday's bar, which then shows its value.
    tool(desktop, "xdotool", "mousemove", str(box[0] + 340), str(box[1] + 380))
    time.sleep(1.5)
    shoot(desktop, os.path.join(out, name), box)
    session.quit()


def focus_ring(desktop, roamwise, out):
    session, box, wid = chart_window(desktop, roamwise, "focus", "en")
    # Away from the bars, so that only the keyboard lights one.
    tool(desktop, "xdotool", "mousemove", "5", "795")
    tool(desktop, "xdotool", "windowfocus", "--sync", wid)
    for key in ("Tab", "Tab", "Right"):
        tool(desktop, "xdotool", "key", key)
        time.sleep(0.3)
    time.sleep(1)
    shoot(desktop, os.path.join(out, "focus-ring.png"), box)
    session.quit()


def menu_tray_bubble_calibrate(desktop, roamwise, out):
    days, hours = history(NOW.date())
    session = Session(desktop, roamwise, "menu", {
        "lang": "en", "loginItemAutoSet": True, "metersByDay": days, "metersByHour": hours,
        "achievementsEarned": {"eiffel": "2026-01-20", "km1": "2026-01-21"},
        "achievementsSeen": ["eiffel", "km1"]})
    # The tray item as trayer embeds it, with a little of the wallpaper around.
    time.sleep(1.5)
    icon = item(desktop)
    shoot(desktop, os.path.join(out, "tray.png"), around(icon, 4), scale=400)

    # The menu under the item, opened by a click on it.
    tool(desktop, "xdotool", "mousemove", str(icon[0] + icon[2] // 2),
         str(icon[1] + icon[3] // 2), "click", "1")
    # The first window loads the windows module: wait for it, then for its frame.
    window(desktop, "Roamwise menu")
    time.sleep(0.8)
    shoot(desktop, os.path.join(out, "menu.png"), (1280 - 420, 0, 420, 430))
    tool(desktop, "xdotool", "key", "Escape")
    time.sleep(0.5)

    # A remark beside the pointer.
    tool(desktop, "xdotool", "mousemove", "560", "380")
    session.call("LiveDemo")
    time.sleep(1.2)
    shoot(desktop, os.path.join(out, "bubble.png"), (530, 360, 240, 110))
    time.sleep(3)

    # The window that measures the display.
    session.call("ShowCalibration", "string:DP-1")
    box = window(desktop, "Display size")
    time.sleep(1.2)
    shoot(desktop, os.path.join(out, "calibrate.png"), box)
    session.quit()


def celebration(desktop, roamwise, out):
    today = NOW.date()
    yesterday = today - datetime.timedelta(days=1)
    session = Session(desktop, roamwise, "celebration", {
        "lang": "en", "loginItemAutoSet": True,
        "metersByDay": {yesterday.isoformat(): 500.0, today.isoformat(): 1000.0},
        "achievementsEarned": {"eiffel": yesterday.isoformat()},
        "achievementsSeen": ["eiffel"]})
    session.call("ShowAchievements")
    box = window(desktop, "Achievements")
    tool(desktop, "xdotool", "mousemove", "5", "795")
    time.sleep(2.2)
    shoot(desktop, os.path.join(out, "celebration.png"), box)
    session.quit()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    with Desktop(monitors=MONITOR, size="1280x800") as desktop:
        background = os.path.join(desktop.dir, "background.png")
        tool(desktop, "convert", "-size", BACKGROUND[1], BACKGROUND[0], background)
        # The wallpaper as the root window's pixmap (_XROOTPMAP_ID), which is what
        # the compositor draws behind the windows.
        tool(desktop, "feh", "--no-fehbg", "--bg-fill", background)
        with desktop.log("xcompmgr.log") as log:
            desktop.spawn(["xcompmgr", "-c", "-r", "12", "-o", "0.45", "-l", "-14", "-t", "-10"],
                          env=desktop.tool_env(), stdout=log, stderr=log)
        with desktop.log("trayer.log") as log:
            desktop.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                           "request", "--height", str(TRAY_HEIGHT), "--tint", "0x1c2230",
                           "--transparent", "true", "--alpha", "0", "--SetDockType", "true"],
                          env=desktop.tool_env(), stdout=log, stderr=log)
        time.sleep(1)
        chart(desktop, roamwise, out, "en", "chart.png")
        chart(desktop, roamwise, out, "ru", "chart-ru.png")
        focus_ring(desktop, roamwise, out)
        celebration(desktop, roamwise, out)
        menu_tray_bubble_calibrate(desktop, roamwise, out)
    for name in sorted(os.listdir(out)):
        print(os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
