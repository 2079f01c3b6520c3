#!/usr/bin/python3
"""The status menu of the real program, on a real X server with a tray host.

usage: test_menu.py ROAMWISE VERSION

VERSION is the program's version, so that a stored update answer of today is
taken as the day's check. With a compositor (for the panel's translucency) and a
patterned desktop behind it:

1. ToggleMenu over D-Bus opens the panel under the tray item: the card's left
   edge on the item's, its top 6 below it, its right edge kept 6 inside the
   monitor; the panel is as tall as its ten rows (the update row included) make
   it, names no parent window (WM_TRANSIENT_FOR), and only its card takes the
   pointer, not the clear margin around it. Screenshots menu-open.png and menu-hover.png are left in the working
   folder to be looked at.
2. Clicking "Chart" closes the panel and opens the chart window.
3. Escape closes the panel; so does a click elsewhere, which still reaches the
   window under it (nothing is grabbed), judged where it happened even when a
   movement comes right before or after it, and another window taking the focus;
   a press on the tray item while it is open closes it too. Clicks on the item
   open the panel, and it stays open, and close it again.
4. The update row opens the download address in the desktop's browser.
5. "Рус" closes the panel and the chart window and turns the title Russian; the
   next menu is in Russian (menu-ru.png).
6. "Выйти" (Quit) saves the distance moved just before, and the program ends.
7. Without a tray host the panel opens at the pointer; Ctrl+Q quits and saves.
"""

import datetime
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import BUS_NAME, CLOCK, Failure, check, run_test, wait_for

PATH = "/app/roamwise/Roamwise"
IFACE = "app.roamwise.Roamwise"
READY_SECONDS = 60
WHOLE_TEST_SECONDS = 240
MENU_NAME = "^Roamwise menu$"
# The clear margin round the card: top, leading, bottom, trailing.
PAD = (10, 30, 50, 30)
# Heights of the rows and separators in order, 1 point apart, 14 above and below.
ROWS_EN = [("Today", 27), ("Burned", 27), ("-", 12), ("Chart", 27), ("Achievements", 27),
           ("Update", 44), ("Notifications", 27), ("Рус", 27), ("-", 12), ("Quit", 27)]
START_METRES = 1234.0
LEFT_MONITOR = (0, 0, 960, 1080)
# Side of the desktop pattern's tile.
TILE = 32


def dbus(desktop, *args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)


def call(desktop, method):
    done = dbus(desktop, f"--dest={BUS_NAME}", PATH, f"{IFACE}.{method}")
    check(done.returncode == 0, f"{method} failed: {done.stderr}")


def get(desktop, name):
    done = dbus(desktop, f"--dest={BUS_NAME}", PATH, "org.freedesktop.DBus.Properties.Get",
                f"string:{IFACE}", f"string:{name}")
    check(done.returncode == 0, f"{name} could not be read: {done.stderr}")
    kind, text = done.stdout.split("variant", 1)[1].split(None, 1)
    return text.strip().strip('"') if kind == "string" else float(text)


def search(desktop, name, by="--name"):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", by, name],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    return done.stdout.split()


def focused(desktop):
    """The window that holds the keyboard focus, as xdotool names windows."""
    done = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=desktop.tool_env(),
                          capture_output=True, text=True, timeout=10)
    return done.stdout.strip()


def geometry(desktop, window):
    out = desktop.run_tool(["xdotool", "getwindowgeometry", "--shell", window])
    values = dict(line.split("=", 1) for line in out.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def geometry_if_there(desktop, window):
    """The window's geometry, or None if it has gone since it was found: a window
    awaited to go (the icon, the chart closing) may go between the two questions."""
    done = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        return None
    values = dict(line.split("=", 1) for line in done.stdout.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def panel(desktop):
    """The open panel's window; Failure if none appears."""
    windows = wait_for("the panel to appear", lambda: search(desktop, MENU_NAME))
    check(len(windows) == 1, f"{len(windows)} panels open")
    return windows[0]


def wait_closed(desktop, why):
    wait_for(f"the panel to close on {why}", lambda: not search(desktop, MENU_NAME))


def chart_window(desktop):
    """The chart window, if open: named "Roamwise" like the tray item, but 720 wide."""
    for window in search(desktop, "^Roamwise$"):
        frame = geometry_if_there(desktop, window)
        if frame and frame[2] == 720:
            return window
    return None


def tray_item(desktop):
    """The tray item's window, embedded in the tray host (it has no name of its own)."""
    for window in search(desktop, "^roamwise$", by="--class"):
        frame = geometry_if_there(desktop, window)
        if frame and 1 < frame[2] < 100 and 1 < frame[3] < 100:
            return window
    return None


def open_menu(desktop):
    """ToggleMenu after the guard of the last close has run out; the panel's frame."""
    time.sleep(0.4)
    call(desktop, "ToggleMenu")
    window = panel(desktop)
    # Mapped is not yet drawn: give the first frame its moment.
    time.sleep(0.3)
    return geometry(desktop, window)


def row_centre(frame, rows, title):
    """Screen point in the middle of the row titled title (by its first word)."""
    x, y, w, _ = frame
    top = y + PAD[0] + 14
    for name, height in rows:
        if name == title:
            return x + PAD[1] + w // 4, top + height // 2
        top += height + 1
    raise Failure(f"no row {title}")


def click(desktop, point):
    desktop.run_tool(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1"])


def shoot(desktop, frame, path, margin=40):
    x, y, w, h = frame
    whole = path + ".root.png"
    desktop.run_tool(["import", "-window", "root", whole])
    left, top = max(0, x - margin), max(0, y - margin)
    desktop.run_tool(["convert", whole, "-crop", f"{w + 2 * margin}x{h + 2 * margin}+{left}+{top}",
                      "+repage", path])
    os.remove(whole)


def root_shot(desktop):
    path = os.path.join(desktop.dir, "root.png")
    desktop.run_tool(["import", "-window", "root", path])
    return path


def mean_grey(desktop, path, crop):
    return float(desktop.run_tool(["convert", path, "-crop", crop, "+repage", "-colorspace",
                                   "Gray", "-format", "%[fx:mean]", "info:"]))


def bright_share(desktop, path, crop):
    """Share of a crop's pixels that are near white: text on the dark card."""
    return float(desktop.run_tool(["convert", path, "-crop", crop, "+repage", "-colorspace",
                                   "Gray", "-threshold", "70%", "-format", "%[fx:mean]",
                                   "info:"]))


def seed(desktop, home, version):
    today = CLOCK.today().isoformat()
    env = desktop.program_env(home)
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise"), exist_ok=True)
    # A check earlier today that found version 9.9: the program takes it as today's
    # answer and does not ask the (unreachable) host again.
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"), "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True,
                   "metersByDay": {today: START_METRES},
                   "updateHost": "updates.invalid", "pingAt": CLOCK.time(),
                   "pingVersion": version, "latestVersion": "9.9",
                   "latestNote": "Calmer remarks and a faster chart window for long histories"},
                  f)
    return today


def saved_metres(desktop, home, today):
    env = desktop.program_env(home)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json")) as f:
        return json.load(f)["metersByDay"].get(today, 0.0)


def saved_all(saved, metres):
    """Whether saved holds metres as the bus gave them (dbus-send prints six
    significant digits), movement included."""
    return abs(saved - metres) < 0.01 and saved > START_METRES + 0.1


def browser_stub(desktop):
    """A folder with an xdg-open that notes what it was asked to open, and that note."""
    folder = os.path.join(desktop.dir, "bin")
    os.makedirs(folder)
    opened = os.path.join(desktop.dir, "opened.txt")
    with open(os.path.join(folder, "xdg-open"), "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{opened}"\n')
    os.chmod(os.path.join(folder, "xdg-open"), 0o755)
    return folder, opened


def start(desktop, roamwise, home, log_name, path_prefix):
    env = desktop.program_env(home)
    env["PATH"] = path_prefix + os.pathsep + env.get("PATH", "")
    with desktop.log(log_name) as log:
        program = desktop.spawn([roamwise], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program


def moved(desktop):
    """Moves the pointer for real (relative XTEST motion, which the program sees)."""
    before = get(desktop, "TodayMeters")
    desktop.run_tool(["xdotool", "mousemove", "200", "500"])
    for _ in range(6):
        desktop.run_tool(["xdotool", "mousemove_relative", "--", "100", "0"])
        time.sleep(0.05)
    return wait_for("the movement to be counted",
                    lambda: get(desktop, "TodayMeters") > before + 0.05 and
                    get(desktop, "TodayMeters"))


def settled(desktop):
    """TodayMeters once it has stopped changing: the movement so far all counted."""
    metres = get(desktop, "TodayMeters")
    for _ in range(50):
        time.sleep(0.2)
        now = get(desktop, "TodayMeters")
        if now == metres:
            return now
        metres = now
    raise Failure("TodayMeters kept changing with the pointer at rest")


def with_tray(desktop, roamwise, version, notes):
    home = "menu"
    today = seed(desktop, home, version)
    stub_folder, opened = browser_stub(desktop)
    program = start(desktop, roamwise, home, "roamwise.log", stub_folder)
    wait_for("the stored update answer", lambda: get(desktop, "LatestVersion") == "9.9", 20)
    item = wait_for("the tray item", lambda: tray_item(desktop))
    ix, iy, iw, ih = geometry(desktop, item)

    # 1. Under the tray item, ten rows tall, and drawn.
    desktop.run_tool(["xdotool", "mousemove", "300", "700"])
    bare = os.path.join(desktop.dir, "bare.png")
    desktop.run_tool(["import", "-window", "root", bare])
    frame = open_menu(desktop)
    x, y, w, h = frame
    # It bypasses the window manager and names no parent: Qt's hidden leader
    # window there is what window managers report as an invalid hint.
    hint = desktop.run_tool(["xprop", "-id", panel(desktop), "WM_TRANSIENT_FOR"]).strip()
    check(hint.endswith("not found."), f"the panel names a parent window: {hint}")
    # Only the card takes the pointer: its clear margin (the shadow's room) may lie
    # over a panel of the desktop, whose clicks are its own.
    window = panel(desktop)
    for mx, my in ((x + 3, y + 3), (x + w - 3, y + h // 2), (x + PAD[1] + 20, y + h - 3)):
        desktop.run_tool(["xdotool", "mousemove", str(mx), str(my)])
        under = dict(line.split("=", 1) for line in desktop.run_tool(
            ["xdotool", "getmouselocation", "--shell"]).split())
        check(under["WINDOW"] != window, f"the panel's margin at {mx},{my} takes the pointer")
    desktop.run_tool(["xdotool", "mousemove", str(x + PAD[1] + 40), str(y + PAD[0] + 40)])
    under = dict(line.split("=", 1) for line in desktop.run_tool(
        ["xdotool", "getmouselocation", "--shell"]).split())
    check(under["WINDOW"] == window, f"the card does not take the pointer: {under}")
    desktop.run_tool(["xdotool", "mousemove", "300", "700"])
    card_right = x + w - PAD[3]
    monitor_right = LEFT_MONITOR[0] + LEFT_MONITOR[2]
    expected_x = ix - PAD[1]
    if expected_x + w - PAD[3] > monitor_right - 6:
        expected_x = monitor_right - 6 - w + PAD[3]
    check((x, y) == (expected_x, iy + ih + 6 - PAD[0]),
          f"panel at {x},{y} for a tray item at {ix},{iy} {iw}x{ih}; expected "
          f"{expected_x},{iy + ih + 6 - PAD[0]}")
    check(card_right <= monitor_right - 6, f"card's right edge {card_right} past the monitor")
    card_height = sum(height for _, height in ROWS_EN) + len(ROWS_EN) - 1 + 28
    check(h == PAD[0] + card_height + PAD[2], f"panel {h} high, expected {card_height} + pad")
    check(w >= PAD[1] + 261 + PAD[3], f"panel {w} wide: the card is narrower than 261")
    shoot(desktop, frame, "menu-open.png")
    card = f"{w - PAD[1] - PAD[3]}x{card_height}+{40 + PAD[1]}+{40 + PAD[0]}"
    text = bright_share(desktop, "menu-open.png", card)
    check(0.01 < text < 0.3, f"the card shows no rows of text ({text:.4f} bright)")
    # The shadow darkens the desktop just under the card, against the same
    # pixels before the panel opened.
    band = f"{w - 2 * PAD[1]}x16+{x + PAD[1]}+{y + h - PAD[2] + 2}"
    below = mean_grey(desktop, bare, band)
    shaded = mean_grey(desktop, root_shot(desktop), band)
    check(shaded < below * 0.95, f"no shadow under the card ({shaded:.3f}, bare {below:.3f})")
    notes.append(f"panel {w}x{h} at {x},{y} under the tray item at {ix},{iy}; "
                 f"text {text:.3f}, shadow {shaded:.3f} against {below:.3f}")

    # Hovering "Chart" lights its capsule.
    chart_row = row_centre(frame, ROWS_EN, "Chart")
    row_crop = f"{w - PAD[1] - PAD[3] - 20}x20+{40 + PAD[1] + 10}+{40 + chart_row[1] - y - 10}"
    desktop.run_tool(["xdotool", "mousemove", str(chart_row[0]), str(chart_row[1])])
    time.sleep(0.4)
    shoot(desktop, frame, "menu-hover.png")
    lit, unlit = (mean_grey(desktop, p, row_crop) for p in ("menu-hover.png", "menu-open.png"))
    check(lit > unlit + 0.01, f"hovering Chart lights nothing ({lit:.3f} vs {unlit:.3f})")

    # 2. Chart: the panel goes, the chart comes.
    click(desktop, chart_row)
    wait_closed(desktop, "choosing Chart")
    wait_for("the chart window", lambda: chart_window(desktop))

    # 3. Escape, a click elsewhere, the focus going to the chart, the tray item.
    open_menu(desktop)
    desktop.run_tool(["xdotool", "key", "Escape"])
    wait_closed(desktop, "Escape")
    # A click elsewhere closes the panel and still reaches the window it was aimed
    # at: xev, standing in for any other program's window, reports the press.
    with desktop.log("xev.log") as log:
        desktop.spawn(["xev", "-geometry", "200x120+220+840", "-name", "elsewhere", "-event",
                       "button"], env=desktop.tool_env(), stdout=log, stderr=subprocess.DEVNULL)
    xev_log = desktop.logs[-1]
    wait_for("the other window", lambda: search(desktop, "^elsewhere$"))
    open_menu(desktop)
    click(desktop, (300, 900))
    wait_closed(desktop, "a click elsewhere")
    wait_for("the click to reach the other window",
             lambda: "ButtonPress" in open(xev_log, errors="replace").read())
    # A press judged where it happened, in order with the movements around it: a
    # move and a click elsewhere in one go, after a little movement, closes the
    # panel and reaches the other window; so does a click elsewhere at once
    # followed by a move onto the card before the program has read either.
    def presses():
        return open(xev_log, errors="replace").read().count("ButtonPress")
    for attempt in range(3):
        for _ in range(3):
            desktop.run_tool(["xdotool", "mousemove_relative", "--", "7", "3"])
        frame = open_menu(desktop)
        before = presses()
        desktop.run_tool(["xdotool", "mousemove", str(300 + 20 * attempt), "900", "click", "1"])
        wait_closed(desktop, f"a move and a click elsewhere ({attempt + 1})")
        wait_for("the click to reach the other window", lambda: presses() > before)
        frame = open_menu(desktop)
        before = presses()
        inside = row_centre(frame, ROWS_EN, "Burned")
        desktop.run_tool(["xdotool", "mousemove", "320", "880", "click", "1", "mousemove",
                          str(inside[0]), str(inside[1])])
        wait_closed(desktop, f"a click elsewhere, then a move onto the card ({attempt + 1})")
        wait_for("the click to reach the other window", lambda: presses() > before)
    open_menu(desktop)
    desktop.run_tool(["xdotool", "windowfocus", chart_window(desktop)])
    wait_closed(desktop, "the chart window taking the focus")
    open_menu(desktop)
    click(desktop, (ix + iw // 2, iy + ih // 2))
    wait_closed(desktop, "a press on the tray item")
    time.sleep(0.5)
    check(not search(desktop, MENU_NAME), "the press that closed the panel opened it again")
    # A click on the item opens the panel, and it stays open: the click's press,
    # read from the recording after the panel opened, would have closed it.
    for attempt in range(3):
        time.sleep(0.5)
        click(desktop, (ix + iw // 2, iy + ih // 2))
        wait_for("the panel, opened by a click on the item", lambda: search(desktop, MENU_NAME))
        time.sleep(0.6)
        check(search(desktop, MENU_NAME),
              f"the panel a click on the item opened closed again ({attempt + 1})")
        click(desktop, (ix + iw // 2, iy + ih // 2))
        wait_closed(desktop, "a second click on the item")
    check(program.poll() is None, "the program ended")

    # 4. The update row opens the download address.
    frame = open_menu(desktop)
    click(desktop, row_centre(frame, ROWS_EN, "Update"))
    wait_closed(desktop, "choosing the update row")
    address = wait_for("the browser to be asked",
                       lambda: os.path.exists(opened) and open(opened).read().strip())
    check(address == "https://updates.invalid/download/Roamwise.zip",
          f"the update row opened {address!r}")

    # 5. The other language: title, windows, the next menu.
    check(chart_window(desktop), "the chart window closed early")
    frame = open_menu(desktop)
    click(desktop, row_centre(frame, ROWS_EN, "Рус"))
    wait_closed(desktop, "choosing Рус")
    wait_for("the Russian title", lambda: get(desktop, "Title").endswith(" км"))
    wait_for("the chart window to close on the language switch",
             lambda: chart_window(desktop) is None)
    frame = open_menu(desktop)
    desktop.run_tool(["xdotool", "mousemove", "300", "700"])
    time.sleep(0.3)
    shoot(desktop, frame, "menu-ru.png")

    # 6. Quit saves what was moved just before.
    desktop.run_tool(["xdotool", "key", "Escape"])
    wait_closed(desktop, "Escape")
    moved(desktop)
    frame = open_menu(desktop)
    # "Выйти" now, in the place of "Quit". The pointer goes there first, and the
    # metres are read after, once they have stopped changing.
    x, y = row_centre(frame, ROWS_EN, "Quit")
    desktop.run_tool(["xdotool", "mousemove", str(x), str(y)])
    metres = settled(desktop)
    desktop.run_tool(["xdotool", "click", "1"])
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after Quit")
    saved = saved_metres(desktop, home, today)
    check(saved_all(saved, metres), f"saved {saved} m, the program had {metres} m")
    notes.append(f"Quit saved {saved:.3f} m")
    return home, today


def at_pointer(desktop, roamwise, home, today, tray, notes):
    """Without a tray host the panel opens at the pointer; Ctrl+Q quits and saves."""
    tray.terminate()
    tray.wait(timeout=10)
    program = start(desktop, roamwise, home, "roamwise-2.log", "")
    moved(desktop)
    desktop.run_tool(["xdotool", "mousemove", "400", "300"])
    metres = settled(desktop)
    frame = open_menu(desktop)
    check(frame[:2] == (400 - PAD[1], 300 - PAD[0]),
          f"panel at {frame[0]},{frame[1]} for the pointer at 400,300")
    desktop.run_tool(["xdotool", "key", "ctrl+q"])
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after Ctrl+Q")
    saved = saved_metres(desktop, home, today)
    check(saved_all(saved, metres), f"Ctrl+Q saved {saved} m, the program had {metres} m")
    notes.append(f"at the pointer: {frame[:2]}; Ctrl+Q saved {saved:.3f} m")


def run(desktop, roamwise, version):
    notes = []
    # A patterned desktop, so that translucency and shadow show in the pictures: a
    # window the size of the screen, mapped first, so everything else is above it.
    tile = os.path.join(desktop.dir, "tile.png")
    wall = os.path.join(desktop.dir, "wall.png")
    desktop.run_tool(["convert", "-size", f"{TILE}x{TILE}", "xc:#c9d3dc", "-fill", "#5b7fa6",
                      "-draw", f"rectangle 0,0 {TILE // 2 - 1},{TILE // 2 - 1}", "-draw",
                      f"rectangle {TILE // 2},{TILE // 2} {TILE - 1},{TILE - 1}", tile])
    desktop.run_tool(["convert", "-size", "1920x1080", "tile:" + tile, wall])
    with desktop.log("display.log") as log:
        desktop.spawn(["display", "-geometry", "+0+0", "-borderwidth", "0", "-title", "wall",
                       wall], env=desktop.tool_env(), stdout=log, stderr=log)
    wait_for("the desktop pattern", lambda: search(desktop, "^wall$"))
    with desktop.log("xcompmgr.log") as log:
        desktop.spawn(["xcompmgr"], env=desktop.tool_env(), stdout=log, stderr=log)
    with desktop.log("trayer.log") as log:
        tray = desktop.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                              "request", "--height", "32", "--SetDockType", "true"],
                             env=desktop.tool_env(), stdout=log, stderr=log)
    home, today = with_tray(desktop, roamwise, version, notes)
    at_pointer(desktop, roamwise, home, today, tray, notes)
    return notes


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise = os.path.abspath(sys.argv[1])
    return run_test("e2e menu", WHOLE_TEST_SECONDS,
                    lambda desktop: run(desktop, roamwise, sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
