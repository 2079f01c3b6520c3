#!/usr/bin/python3
"""What a screen reader and a keyboard user get from the real program, on a real X
server with the accessibility bus (at-spi-bus-launcher) and Qt's AT-SPI bridge on.

usage: test_accessibility.py ROAMWISE

With a seeded history, in English:

1. The chart window's tree: the five periods as page tabs with their whole names
   in a tab list called "Period", the week selected; the headline as one text ("Average 1.71 km, Dec 26, 2026 –
   Jan 1, 2027"); the seven bars as list items named by day and value; the three
   window buttons as named push buttons.
2. Tab reaches the selected period, Right selects the month: the tree says so, and
   the headline and the bars follow. Tab again reaches the bars, Right lights the
   first bar with a distance: its value label is drawn (focus-ring.png, with the
   ring round the plot, is left in the working folder) and the list is named by it.
3. The achievements window: Today and All as page tabs. With no medal to
   celebrate credited to today it opens on All, where Tab lands, whose medals (all
   but the two seen before celebrated as the window opened) are read with title,
   figure, day and "new"; Left selects Today.
4. The menu panel's rows: the figures as text, the commands as menu items,
   Notifications as a checked one. Down and Enter choose "Рус"
   from the keyboard; the chart window then names its periods in Russian.
5. A second start, with a history whose first medal is earned today: the window
   opens on Today, where Tab lands, and Right selects All.

The program's clock is fixed (xdesktop's CLOCK), so the same medals fall on the
same days whatever the date the test runs on.

The tree is read by a fresh process each time (this file with --probe), so that
nothing cached in the reader stands in for what the program says now.
"""

import json
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import BUS_NAME, CLOCK, Failure, check, run_test, wait_for

READY_SECONDS = 60
WHOLE_TEST_SECONDS = 150
PATH = "/app/roamwise/Roamwise"
IFACE = "app.roamwise.Roamwise"
# The AT-SPI readers need the system's python3 and its gi bindings.
PROBE_PYTHON = "/usr/bin/python3"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PERIODS_EN = ["Day", "Week", "Month", "Half-year", "Year"]
PERIODS_RU = ["День", "Неделя", "Месяц", "Полгода", "Год"]
ORANGE = "rgb(238,99,51)"


# ----- the reader, run as its own process ----------------------------------------

def probe():
    """Prints the tree of every application on the accessibility bus as JSON:
    {role, name, states, children} per object."""
    import pyatspi

    wanted = {pyatspi.STATE_SELECTED: "selected", pyatspi.STATE_FOCUSED: "focused",
              pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_CHECKABLE: "checkable"}

    # AT-SPI 2.52 and later (Debian 13) name the push button role "button".
    names = {pyatspi.ROLE_PUSH_BUTTON: "push button"}

    def node(o):
        states = o.getState()
        return {"role": names.get(o.getRole(), o.getRoleName()), "name": o.name,
                "states": [word for state, word in wanted.items() if states.contains(state)],
                "children": [node(o.getChildAtIndex(i)) for i in range(o.childCount)]}

    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    print(json.dumps([node(app) for app in apps if app is not None]))


# ----- the test ------------------------------------------------------------------

def tree(desktop):
    done = subprocess.run([PROBE_PYTHON, os.path.abspath(__file__), "--probe"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=30)
    check(done.returncode == 0, "reading the accessibility tree failed:\n" + done.stderr)
    return json.loads(done.stdout)


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


def frame(desktop, name, seconds=10):
    """The program's window called name (a frame, or a plain window for the panel),
    once the tree has it."""
    deadline = time.monotonic() + seconds
    while True:
        apps = tree(desktop)
        for app in apps:
            for child in app["children"]:
                if child["role"] in ("frame", "window") and child["name"] == name:
                    return child
        check(time.monotonic() < deadline, f"no window {name!r} in the accessibility tree:\n"
              + "\n".join(line for app in apps for line in outline(app)))
        time.sleep(0.2)


def by_role(node, role):
    return [n for n in walk(node) if n["role"] == role]


def one(node, role):
    found = by_role(node, role)
    check(len(found) == 1, f"{len(found)} objects of role {role!r}, not one")
    return found[0]


def outline(node, depth=0):
    """The tree as indented lines, for a failure's message."""
    lines = ["  " * depth + f"{node['role']} {node['name']!r} {node['states']}"]
    for child in node["children"]:
        lines += outline(child, depth + 1)
    return lines


def chart_state(desktop, periods):
    """The chart window's tabs, headline and bars, checked for shape."""
    chart = frame(desktop, "Roamwise")
    try:
        tablist = one(chart, "page tab list")
        check(tablist["name"] == ("Period" if periods == PERIODS_EN else "Период"),
              f"the tab list is called {tablist['name']!r}")
        tabs = tablist["children"]
        check([t["role"] for t in tabs] == ["page tab"] * 5, "the tab list holds other things")
        check([t["name"] for t in tabs] == periods, f"tabs {[t['name'] for t in tabs]}")
        selected = [t["name"] for t in tabs if "selected" in t["states"]]
        check(len(selected) == 1, f"selected tabs: {selected}")
        labels = [n["name"] for n in by_role(chart, "label")]
        check(len(labels) == 1, f"texts besides the headline: {labels}")
        bars = one(chart, "list")
        items = bars["children"]
        check(items and all(i["role"] == "list item" for i in items), "the bars are not items")
        buttons = [b["name"] for b in by_role(chart, "push button")]
    except Failure as failure:
        raise Failure(f"{failure}\n" + "\n".join(outline(chart)))
    return {"selected": selected[0], "tabs": tabs, "headline": labels[0], "bars": bars,
            "items": items, "buttons": buttons}


def dbus_call(desktop, method):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}", PATH,
                           f"{IFACE}.{method}"], env=desktop.tool_env(), capture_output=True,
                          text=True, timeout=20)
    check(done.returncode == 0, f"{method} failed: {done.stderr}")


def window(desktop, name, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               env=desktop.tool_env(), capture_output=True, text=True,
                               timeout=10).stdout.split()
        if len(found) == 1:
            return found[0]
        check(time.monotonic() < deadline, f"{len(found)} windows named {name}")
        time.sleep(0.1)


def keys(desktop, *names):
    for name in names:
        desktop.run_tool(["xdotool", "key", name])
        time.sleep(0.15)


def seed(desktop, home, days, **more):
    config = desktop.program_env(home)["XDG_CONFIG_HOME"]
    os.makedirs(os.path.join(config, "Roamwise"))
    with open(os.path.join(config, "Roamwise", "defaults.json"), "w") as f:
        json.dump({"metersByDay": days, "lang": "en", "loginItemAutoSet": True, **more}, f)


def seed_past(desktop, home):
    """Sixty days, every third still, the others a distance of their own, rising into
    the past: every distance medal falls on an earlier day, and today earns none.
    The medals of a date were earned and seen a year ago, so that on New Year's and
    pi's day too none of the medals to celebrate is today's."""
    year = CLOCK.today().year - 1
    seed(desktop, home,
         {CLOCK.day(-i): (0.0 if i % 3 == 1 else 500.0 + 37 * i) for i in range(60)},
         achievementsEarned={"ny": f"{year}-01-01", "pi": f"{year}-03-14"},
         achievementsSeen=["ny", "pi"])


def start(desktop, roamwise, home):
    env = desktop.program_env(home)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    with desktop.log(f"roamwise-{home}.log") as log:
        program = desktop.spawn([roamwise], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program


def shoot(desktop, win, path):
    out = desktop.run_tool(["xdotool", "getwindowgeometry", "--shell", win])
    values = dict(line.split("=", 1) for line in out.split())
    x, y, w, h = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    desktop.run_tool(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path])


def share(desktop, path, colour, crop):
    """Share of the pixels of a crop of path close to colour."""
    return float(desktop.run_tool(["convert", path, "-crop", crop, "+repage", "-fuzz", "12%",
                                   "-fill", "white", "-opaque", colour, "-fill", "black",
                                   "+opaque", "white", "-format", "%[fx:mean]", "info:"]))


def run(desktop, roamwise):
    started = time.monotonic()
    with desktop.log("at-spi.log") as log:
        desktop.spawn([LAUNCHER, "--launch-immediately"], env=desktop.tool_env(), stdout=log,
                      stderr=log)
    wait_for("the accessibility bus", lambda: desktop.bus_has_owner("org.a11y.Bus"), 20)

    seed_past(desktop, "a11y")
    program = start(desktop, roamwise, "a11y")
    notes = []

    # 1. The chart's tree as it opens.
    dbus_call(desktop, "ShowChart")
    chart_window = window(desktop, "^Roamwise$")
    week = wait_for("the week's bars", lambda: (lambda s: len(s["items"]) == 7 and s)(
        chart_state(desktop, PERIODS_EN)))
    check(week["selected"] == "Week", f"{week['selected']} selected at the start")
    check(re.fullmatch(r"Average \d+\.\d\d km, \S.*\d{4}", week["headline"]),
          f"headline {week['headline']!r}")
    bar_name = re.compile(r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [A-Z][a-z]{2} \d{1,2}: \d+\.\d+ km")
    for item in week["items"]:
        check(bar_name.fullmatch(item["name"]), f"bar {item['name']!r}")
    today = CLOCK.today()
    check(week["items"][-1]["name"].startswith(today.strftime("%a, %b ") + str(today.day) + ":"),
          f"the last bar is {week['items'][-1]['name']!r}, not today")
    check(week["buttons"] == ["Close", "Minimise", "Zoom"], f"buttons {week['buttons']}")
    notes.append(f"chart: {week['headline']!r}, bars {week['items'][-1]['name']!r} ...")

    # 2. The keyboard: to the periods, the month; to the bars, the first one lit.
    desktop.run_tool(["xdotool", "windowfocus", "--sync", chart_window])
    keys(desktop, "Tab")
    focused = lambda: [t["name"] for t in chart_state(desktop, PERIODS_EN)["tabs"]
                       if "focused" in t["states"]]
    wait_for("Tab on the selected period", lambda: focused() == ["Week"])
    keys(desktop, "Right")
    month = wait_for("the month after Right", lambda: (lambda s: s["selected"] == "Month" and s)(
        chart_state(desktop, PERIODS_EN)))
    check(28 <= len(month["items"]) <= 31, f"{len(month['items'])} bars in the month")
    check(month["headline"] != week["headline"] and month["headline"].startswith("Average "),
          f"the headline did not follow: {month['headline']!r}")
    notes.append(f"Right: {month['selected']}, {month['headline']!r}")

    keys(desktop, "Tab", "Right")
    lit = wait_for("a bar lit from the keyboard", lambda: (lambda s: "focused" in s["bars"]["states"]
                and any("selected" in i["states"] for i in s["items"]) and s)(
        chart_state(desktop, PERIODS_EN)))
    chosen = [i for i in lit["items"] if "selected" in i["states"]]
    first_moving = next(i for i in lit["items"] if not i["name"].endswith(": 0.00 km"))
    check(chosen == [first_moving], f"lit {[i['name'] for i in chosen]}, not the first bar "
                                    f"with a distance ({first_moving['name']})")
    check("focused" in lit["bars"]["states"] and lit["bars"]["name"] == first_moving["name"],
          f"the focused bars are called {lit['bars']['name']!r}")
    time.sleep(0.3)
    shoot(desktop, chart_window, "focus-ring.png")
    # The ring round the plot: orange along its top edge, above the highest tick,
    # where no bar reaches.
    ring = share(desktop, "focus-ring.png", ORANGE, "600x30+60+200")
    check(ring > 0.05, f"no focus ring over the plot ({ring:.3f} orange)")
    notes.append(f"bars: {first_moving['name']!r} lit, ring {ring:.2f}")

    # 3. The achievements window, none of whose medals to celebrate is today's: it
    # opens on All, where Tab lands; its medals were celebrated as it opened.
    open_achievements(desktop)
    keys(desktop, "Tab")
    tabs, cards = wait_for("Tab on All, with its medals", lambda: (lambda t, c: t == [
        ("Today", False, False), ("All Achievements", True, True)] and len(c) >= 3 and (t, c))(
        *achievements(desktop)))
    # Title, figure, day (or what the medal says instead), "new" for those not seen
    # before; the catalogue's first medal first.
    seen_before = [name for name in cards if not name.endswith(", new")]
    check(all(name.count(", ") >= (3 if name.endswith(", new") else 2) for name in cards)
          and re.fullmatch(r"Eiffel Tower, 330 m, [A-Z][a-z]{2} \d{1,2}, \d{4}, new", cards[0])
          and [name.split(",")[0] for name in seen_before] == ["New Year", "Pi Day"],
          f"medal cards {cards}")
    keys(desktop, "Left")
    wait_for("Today after Left", lambda: achievements(desktop)[0] == [
        ("Today", True, True), ("All Achievements", False, False)])
    notes.append(f"achievements on All: {cards[0]!r} and {len(cards) - 1} more")
    keys(desktop, "Escape")

    # 4. The menu, read and driven from the keyboard.
    dbus_call(desktop, "ToggleMenu")
    panel = window(desktop, "^Roamwise menu$")
    # The panel takes the keyboard itself; keys sent before would go elsewhere.
    wait_for("the panel to take the keyboard", lambda: subprocess.run(
        ["xdotool", "getwindowfocus"], env=desktop.tool_env(), capture_output=True,
        text=True, timeout=10).stdout.strip() == panel)
    menu = frame(desktop, "Roamwise menu")
    rows = [(n["role"], n["name"], n["states"]) for n in walk(menu)
            if n["role"] in ("label", "menu item")]
    titles = [name for _, name, _ in rows]
    expected = [("label", r"Today · \d+\.\d\d km \(\d+ m\)"),
                ("label", r"Burned · \d+\.\d\d kcal"), ("menu item", "Chart"),
                ("menu item", r"Achievements( \+?\d+)?"), ("menu item", "Notifications"),
                ("menu item", "Рус"), ("menu item", "Quit")]
    check(len(rows) == len(expected) and all(
        role == want_role and re.fullmatch(pattern, name)
        for (role, name, _), (want_role, pattern) in zip(rows, expected)),
        "menu rows:\n" + "\n".join(outline(menu)))
    # Qt 6.4's bridge says checked but not checkable; later ones may say both.
    notifications = rows[4][2]
    check("checked" in notifications, f"Notifications is {notifications}")
    check(not {"checked", "checkable"} & set(rows[2][2]), f"Chart is {rows[2][2]}")
    notes.append("menu: " + " | ".join(titles))

    # Tab to the first command, down to "Рус", Enter: the language changes.
    keys(desktop, "Tab", "Down", "Down", "Down", "Return")
    wait_for("the title in Russian", lambda: (desktop.title() or "").endswith("км"))
    dbus_call(desktop, "ShowChart")
    window(desktop, "^Roamwise$")
    russian = wait_for("the chart in Russian", lambda: (lambda s: s["selected"] == "Неделя" and s)(
        chart_state(desktop, PERIODS_RU)))
    check(russian["headline"].startswith("В среднем "), f"headline {russian['headline']!r}")
    check(russian["buttons"] == ["Закрыть", "Свернуть", "Развернуть"],
          f"buttons {russian['buttons']}")
    notes.append(f"ru: {russian['headline']!r}")

    # 5. Again with a first day, today, past the first medal: the window opens on
    # Today, where Tab lands.
    dbus_call(desktop, "Quit")
    wait_for("the first copy to quit", lambda: program.poll() is not None, 20)
    seed(desktop, "a11y-today", {CLOCK.day(): 500.0})
    start(desktop, roamwise, "a11y-today")
    open_achievements(desktop)
    keys(desktop, "Tab")
    wait_for("Tab on Today", lambda: achievements(desktop)[0] == [
        ("Today", True, True), ("All Achievements", False, False)])
    keys(desktop, "Right")
    cards = wait_for("All after Right", lambda: (lambda t, c: t[1][1] and c)(*achievements(desktop)))
    check(re.fullmatch(r"Eiffel Tower, 330 m, [A-Z][a-z]{2} \d{1,2}, \d{4}, new", cards[0]),
          f"medal cards {cards}")
    notes.append(f"achievements on Today: {cards}")
    notes.append(f"took {time.monotonic() - started:.1f} s")
    return notes


def achievements(desktop):
    """The achievements window's tabs (name, selected, focused) and medal cards."""
    ach = frame(desktop, "Achievements")
    tabs = [(t["name"], "selected" in t["states"], "focused" in t["states"])
            for t in walk(ach) if t["role"] == "page tab"]
    cards = [n["name"] for n in walk(ach) if n["role"] == "list item"]
    return tabs, cards


def open_achievements(desktop):
    """Shows the achievements window and gives it the keyboard, once its tabs are read."""
    dbus_call(desktop, "ShowAchievements")
    ach_window = window(desktop, "^Achievements$")
    wait_for("the achievements' tabs", lambda: achievements(desktop)[0], 20)
    desktop.run_tool(["xdotool", "windowfocus", "--sync", ach_window])
    return ach_window


def main():
    if sys.argv[1:] == ["--probe"]:
        probe()
        return 0
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise = os.path.abspath(sys.argv[1])
    return run_test("e2e accessibility", WHOLE_TEST_SECONDS, lambda desktop: run(desktop, roamwise))


if __name__ == "__main__":
    sys.exit(main())
