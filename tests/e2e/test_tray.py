#!/usr/bin/python3
"""The tray item as a StatusNotifierItem, with a stand-in watcher and host that
shows labels (sniwatcher.py) on the test's session bus, and trayer, an XEmbed
tray, on its Xvfb.

usage: test_tray.py ROAMWISE

1. The item registers with the watcher; its label is the title ("1.23 km") with
   a guide that keeps its width ("00.00 km"); the drawn icon comes in the usual
   sizes. With a host that shows it, no XEmbed icon appears: one item only.
2. The native menu lists the panel's rows in order, with their texts.
3. Activate(x, y) opens the glass panel under that point; the item is drawn
   pressed until the panel closes.
4. Clicking Chart in the native menu opens the chart window; clicking
   Notifications clears its checkmark and switches "liveCursor" off in the saved
   defaults; clicking "Рус" turns the label, and the menu, Russian, and the host
   hears of it.
5. The watcher goes: the XEmbed icon takes over. It comes back: the item
   registers again, and the XEmbed icon goes.
6. Quit in the native menu saves and ends the program; started again, in
   Russian now, the label is the Russian title from the start.

The icon as the host got it, at 22, 24 and 32 px on a dark and a light panel and
enlarged four times, is left in the working folder as tray-icons.png.
"""

import json
import os
import signal
import sys
import time

sys.dont_write_bytecode = True

from gi.repository import Gio, GLib  # noqa: E402
from test_menu import (MENU_NAME, PAD, check, chart_window, geometry, get, search,  # noqa: E402
                       tray_item, wait_for)
from xdesktop import CLOCK, Failure, run_test  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
READY_SECONDS = 60
WHOLE_TEST_SECONDS = 240
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class Host:
    """The test's own view of the item, as a host reads it."""

    def __init__(self, desktop, pid):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.service = f"org.kde.StatusNotifierItem-{pid}-1"

    def call(self, path, interface, method, args=None, reply=None):
        result = self.bus.call_sync(self.service, path, interface, method, args,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 10000, None)
        return result.unpack() if result is not None else None

    def prop(self, name):
        return self.call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (ITEM, name)), "(v)")[0]

    def menu_path(self):
        return self.prop("Menu")

    def rows(self):
        """(id, label, enabled, toggle state or None, separator) of each item."""
        _, (_, _, children) = self.call(self.menu_path(), MENU, "GetLayout",
                                        GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        rows = []
        for child in children:
            item_id, props, _ = child
            rows.append((item_id, props.get("label", ""), props.get("enabled", True),
                         props.get("toggle-state") if "toggle-type" in props else None,
                         props.get("type") == "separator"))
        return rows

    def click(self, label):
        for item_id, text, *_ in self.rows():
            if text == label:
                self.call(self.menu_path(), MENU, "Event",
                          GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)))
                return
        raise Failure(f"no menu item {label!r} in {self.rows()}")


def events(log_path):
    try:
        with open(log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def start_watcher(desktop, log_path):
    with desktop.log("sniwatcher.stderr") as err:
        watcher = desktop.spawn([sys.executable, os.path.join(HERE, "sniwatcher.py"), log_path],
                                env=desktop.tool_env(), stderr=err)
    wait_for("the watcher", lambda: desktop.bus_has_owner("org.kde.StatusNotifierWatcher"))
    return watcher


def defaults_path(desktop, home):
    return os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise",
                        "defaults.json")


def start(desktop, roamwise, home, name):
    with desktop.log(name + ".log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program


def registered(log_path, service, count=1):
    return sum(1 for e in events(log_path)
               if e["event"] == "registered" and e["service"] == service) >= count


def last_label(log_path, service, signalled=False):
    labels = [e for e in events(log_path) if e["event"] == "label" and e["service"] == service
              and (e.get("signal") or not signalled)]
    return (labels[-1]["label"], labels[-1]["guide"]) if labels else None


def save_icons(desktop, pixmaps, path):
    """The item's pixmaps at 22, 24 and 32 px on a dark and a light strip, four
    times enlarged without smoothing, as one picture."""
    strips = []
    for background in ("#2b2b30", "#e8e8ea"):
        tiles = []
        for width, height, data in sorted(pixmaps):
            if width not in (22, 24, 32):
                continue
            argb = bytes(data)
            rgba = b"".join(argb[i + 1:i + 4] + argb[i:i + 1] for i in range(0, len(argb), 4))
            pam = os.path.join(desktop.dir, f"icon{width}.pam")
            with open(pam, "wb") as f:
                f.write(f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH 4\nMAXVAL 255\n"
                        f"TUPLTYPE RGB_ALPHA\nENDHDR\n".encode() + rgba)
            tile = os.path.join(desktop.dir, f"tile{width}{background[1:]}.png")
            desktop.run_tool(["convert", "-size", "40x40", f"xc:{background}", pam, "-gravity",
                              "center", "-composite", "-filter", "point", "-resize", "400%",
                              tile])
            tiles.append(tile)
        strip = os.path.join(desktop.dir, f"strip{background[1:]}.png")
        desktop.run_tool(["convert", *tiles, "+append", strip])
        strips.append(strip)
    desktop.run_tool(["convert", *strips, "-append", path])


def top_alpha(pixmaps, size=24):
    """The opacity of the middle of the top edge of the size px icon (ARGB, in
    network byte order), where no text is drawn."""
    for width, height, argb in pixmaps:
        if width == size and height == size:
            return bytes(argb)[(size // 2) * 4]
    raise Failure(f"no {size} px icon")


def no_xembed_icon(desktop, seconds=1.5):
    """True if no XEmbed icon of the program shows up in trayer within seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if tray_item(desktop):
            return False
        time.sleep(0.1)
    return True


def run(desktop, roamwise):
    notes = []
    with desktop.log("trayer.log") as log:
        desktop.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                       "--height", "32", "--SetDockType", "true"],
                      env=desktop.tool_env(), stdout=log, stderr=log)
    log_path = os.path.join(desktop.dir, "sniwatcher.jsonl")
    watcher = start_watcher(desktop, log_path)

    home = "tray"
    today = CLOCK.day()
    os.makedirs(os.path.dirname(defaults_path(desktop, home)))
    with open(defaults_path(desktop, home), "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True, "metersByDay": {today: 1234.0}}, f)
    program = start(desktop, roamwise, home, "roamwise")
    host = Host(desktop, program.pid)

    # 1. Registered, labelled, drawn; and the only item.
    wait_for("the item's registration", lambda: registered(log_path, host.service))
    wait_for("the label", lambda: last_label(log_path, host.service))
    check(last_label(log_path, host.service) == ("1.23 km", "00.00 km"),
          f"label and guide read by the host: {last_label(log_path, host.service)}")
    pixmaps = host.prop("IconPixmap")
    sizes = sorted(w for w, h, _ in pixmaps if w == h)
    save_icons(desktop, pixmaps, os.path.abspath("tray-icons.png"))
    check({16, 22, 24, 32}.issubset(sizes), f"icon sizes {sizes}")
    tip = host.prop("ToolTip")
    check(tip[2] == "1.23 km", f"tooltip {tip[2]!r}")
    check(host.prop("ItemIsMenu") is False, "on X11 a click should reach the program")
    check(no_xembed_icon(desktop), "an XEmbed icon as well as the StatusNotifierItem")

    # 2. The native menu: the panel's rows.
    medals = int(get(desktop, "MedalsToday"))
    achievements = f"Achievements (+{medals})" if medals else "Achievements"
    expected = [("Today · 1.23 km (1234 m)", False, None, False),
                ("Burned · 11.72 kcal", False, None, False), ("", True, None, True),
                ("Chart", True, None, False), (achievements, True, None, False),
                ("Notifications", True, 1, False), ("Рус", True, None, False),
                ("", True, None, True), ("Quit", True, None, False)]
    rows = host.rows()
    check([r[1:] for r in rows] == expected, f"native menu rows:\n{rows}\nexpected:\n{expected}")
    check([r[0] for r in rows] == list(range(1, len(rows) + 1)), f"item ids {rows}")

    # 3. A click on the item opens the panel under the point the host gives.
    host.call("/StatusNotifierItem", ITEM, "Activate", GLib.Variant("(ii)", (600, 40)))
    panel = wait_for("the panel", lambda: search(desktop, MENU_NAME))
    x, y, _, _ = geometry(desktop, panel[0])
    check((x, y) == (600 - PAD[1], 41 + 6 - PAD[0]), f"panel at {x},{y} for a click at 600,40")
    # While the panel is open the item is drawn pressed, on a tile of its own.
    wait_for("the item drawn pressed", lambda: top_alpha(host.prop("IconPixmap")) > 100)
    desktop.run_tool(["xdotool", "key", "Escape"])
    wait_for("the panel to close", lambda: not search(desktop, MENU_NAME))
    wait_for("the item drawn as usual", lambda: top_alpha(host.prop("IconPixmap")) == 0)

    # 4. The native menu's rows do what the panel's do.
    host.click("Chart")
    wait_for("the chart window", lambda: chart_window(desktop))
    host.click("Notifications")
    wait_for("the checkmark to clear",
             lambda: [r[3] for r in host.rows() if r[1] == "Notifications"] == [0])
    with open(defaults_path(desktop, home)) as f:
        check(json.load(f).get("liveCursor") is False, "liveCursor not saved as off")
    host.click("Рус")
    wait_for("the Russian label", lambda: last_label(log_path, host.service, signalled=True) ==
             ("1.23 км", "00.00 км"))
    check(host.prop("XAyatanaLabel") == "1.23 км", "label property after the switch")
    wait_for("the chart window to close", lambda: not chart_window(desktop))
    texts = [r[1] for r in host.rows()]
    check(texts[0] == "Сегодня · 1.23 км (1234 м)" and "Выйти" in texts and "Eng" in texts,
          f"Russian menu: {texts}")
    notes.append(f"registered as {host.service}; label 1.23 km / 1.23 км; icon sizes {sizes}; "
                 f"panel at {x},{y}; {len(rows)} native rows")

    # 5. Without a watcher the XEmbed icon; with one again the item alone.
    watcher.send_signal(signal.SIGTERM)
    watcher.wait(timeout=10)
    item = wait_for("the XEmbed icon after the watcher left", lambda: tray_item(desktop))
    _, _, w, h = geometry(desktop, item)
    start_watcher(desktop, log_path)
    wait_for("the item to register again", lambda: registered(log_path, host.service, 2))
    wait_for("the XEmbed icon to go", lambda: not tray_item(desktop))
    notes.append(f"watcher gone: XEmbed icon {w}x{h}; watcher back: registered again")

    # 6. Quit saves and ends; the next start speaks Russian from the first label.
    host.click("Выйти")
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after Quit")
    with open(defaults_path(desktop, home)) as f:
        saved = json.load(f)
    check(saved["metersByDay"].get(today) == 1234.0 and saved.get("lang") == "ru",
          f"saved after Quit: {saved.get('metersByDay')}, lang {saved.get('lang')}")
    again = start(desktop, roamwise, home, "again")
    host = Host(desktop, again.pid)
    wait_for("the second item's label", lambda: last_label(log_path, host.service))
    check(last_label(log_path, host.service) == ("1.23 км", "00.00 км"),
          f"label after a start in Russian: {last_label(log_path, host.service)}")
    again.send_signal(signal.SIGTERM)
    check(again.wait(timeout=30) == 0, "exit code after SIGTERM")
    return notes


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise = os.path.abspath(sys.argv[1])
    return run_test("e2e tray", WHOLE_TEST_SECONDS, lambda desktop: run(desktop, roamwise))


if __name__ == "__main__":
    sys.exit(main())
