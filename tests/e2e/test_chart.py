#!/usr/bin/python3
"""The chart window of the real program, on a real X server.

usage: test_chart.py ROAMWISE

With a seeded history: ShowChart over D-Bus opens one window, and a second call
only raises it; every period, picked by clicking the picker, draws bars, axes,
the figure and the range (screenshots chart-<period>.png are left in the working
folder, to be looked at); Escape closes the window; showing it again starts at
the week. The window carries the program's identity for taskbars: WM_CLASS
"roamwise", "Roamwise", the desktop entry the package installs, and the icon
drawn from data/roamwise.svg in several sizes.
"""

import datetime
import json
import os
import random
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import BUS_NAME, CLOCK, Failure, check, run_test

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
READY_SECONDS = 60
WHOLE_TEST_SECONDS = 150
PERIODS = ["day", "week", "month", "half", "year"]
ORANGE = "rgb(238,99,51)"


def show_chart(desktop):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                           "/app/roamwise/Roamwise", "app.roamwise.Roamwise.ShowChart"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)
    check(done.returncode == 0, "ShowChart failed: " + done.stderr)


def chart_windows(desktop):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Roamwise$"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    return done.stdout.split()


def wait_windows(desktop, count, seconds=20):
    deadline = time.monotonic() + seconds
    while len(chart_windows(desktop)) != count:
        check(time.monotonic() < deadline,
              f"expected {count} chart window(s), found {len(chart_windows(desktop))}")
        time.sleep(0.1)
    return chart_windows(desktop)


def geometry(desktop, window):
    out = desktop.run_tool(["xdotool", "getwindowgeometry", "--shell", window])
    values = dict(line.split("=", 1) for line in out.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def shoot(desktop, window, path):
    x, y, w, h = geometry(desktop, window)
    whole = path + ".root.png"
    desktop.run_tool(["import", "-window", "root", whole])
    desktop.run_tool(["convert", whole, "-crop", f"{w}x{h}+{x}+{y}", "+repage", path])
    os.remove(whole)
    return (x, y, w, h)


def share(desktop, path, colour, crop=None):
    """Share of the pixels of path (or of a crop of it) close to colour."""
    argv = ["convert", path]
    if crop:
        argv += ["-crop", crop, "+repage"]
    argv += ["-fuzz", "12%", "-fill", "white", "-opaque", colour, "-fill", "black",
             "+opaque", "white", "-format", "%[fx:mean]", "info:"]
    return float(desktop.run_tool(argv))


def text_property(desktop, window, name):
    """A string property of window, or None when it is not set."""
    out = desktop.run_tool(["xprop", "-id", window, "-notype", name]).strip()
    if "=" not in out:
        return None
    return out.split("=", 1)[1].strip()


def icon_sizes(desktop, window):
    """_NET_WM_ICON as {(width, height): ARGB pixels}: each image is its width,
    its height and then its pixels, one image after another."""
    out = desktop.run_tool(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c",
                            " = $0+", "_NET_WM_ICON"])
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    images = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        images[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return images


def check_identity(desktop, window):
    """What taskbars and docks go by: the class, the desktop entry, the icon."""
    # Desktops look for the menu entry whose StartupWMClass is the class (or, from
    # newer Qt, the desktop file name given in the window's own properties).
    wm_class = text_property(desktop, window, "WM_CLASS")
    check(wm_class == '"roamwise", "Roamwise"', f"WM_CLASS is {wm_class}")
    with open(os.path.join(DATA, "app.roamwise.Roamwise.desktop")) as f:
        check("StartupWMClass=Roamwise\n" in f.read(),
              "the menu entry does not name the window's class")
    for name in ("_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"):
        entry = text_property(desktop, window, name)
        check(entry in (None, '"app.roamwise.Roamwise"'), f"{name} is {entry}")
    images = icon_sizes(desktop, window)
    sizes = sorted(images)
    check(len(sizes) >= 3 and all(w == h for w, h in sizes) and (16, 16) in images
          and sizes[-1][0] >= 64, f"_NET_WM_ICON sizes {sizes}")
    # The gauge's orange arc on the dark tile: the program's own icon.
    largest = images[sizes[-1]]
    orange = sum(1 for p in largest
                 if p >> 24 == 0xFF and abs((p >> 16 & 0xFF) - 0xED) < 24
                 and abs((p >> 8 & 0xFF) - 0x63) < 24 and abs((p & 0xFF) - 0x33) < 24)
    dark = sum(1 for p in largest if p >> 24 == 0xFF and max(p >> 16 & 0xFF, p >> 8 & 0xFF,
                                                              p & 0xFF) < 0x40)
    check(orange > len(largest) // 50 and dark > len(largest) // 4,
          f"the {sizes[-1]} icon is not the program's: {orange} orange, {dark} dark pixels")
    return f"identity: WM_CLASS {wm_class}, icon sizes {[w for w, _ in sizes]}"


def picker_point(frame, index):
    """Screen position of segment index of the picker: 29 in from the sides, under
    the 53-point title area, 3 points of inset, 2 between segments."""
    x, y, w, _ = frame
    segment = (w - 58 - 6 - 2 * 4) / 5
    return int(x + 29 + 3 + index * (segment + 2) + segment / 2), int(y + 53 + 17)


def seed(desktop, home):
    random.seed(7)
    today = CLOCK.today()
    days = {(today - datetime.timedelta(days=i)).isoformat():
            (random.uniform(300, 4000) if i % 9 else 0.0) for i in range(420)}
    hours = [random.uniform(50, 400) if 8 <= h <= 20 else 0.0 for h in range(24)]
    days[today.isoformat()] = sum(hours)
    config = desktop.program_env(home)["XDG_CONFIG_HOME"]
    os.makedirs(os.path.join(config, "Roamwise"))
    with open(os.path.join(config, "Roamwise", "defaults.json"), "w") as f:
        json.dump({"metersByDay": days, "metersByHour": {today.isoformat(): hours},
                   "lang": "en", "loginItemAutoSet": True}, f)


def run(desktop, roamwise):
    home = "chart"
    seed(desktop, home)
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)

    show_chart(desktop)
    (window,) = wait_windows(desktop, 1)
    show_chart(desktop)
    time.sleep(0.5)
    check(wait_windows(desktop, 1) == [window], "a second ShowChart made another window")
    time.sleep(0.5)

    frame = shoot(desktop, window, "chart-week.png")
    check(frame[2:] == (720, 509), f"the window is {frame[2]} x {frame[3]}, not 720 x 509")
    notes = [check_identity(desktop, window)]
    for index, period in enumerate(PERIODS):
        px, py = picker_point(frame, index)
        desktop.run_tool(["xdotool", "mousemove", str(px), str(py), "click", "1"])
        # Away from the bars, so none is hovered in the picture.
        desktop.run_tool(["xdotool", "mousemove", str(frame[0] + 5), str(frame[1] + 5)])
        time.sleep(1.0)
        path = f"chart-{period}.png"
        shoot(desktop, window, path)
        bars = share(desktop, path, ORANGE, "662x250+29+240")
        text = share(desktop, path, "white", "662x120+29+100")
        check(bars > 0.02, f"{period}: no bars drawn ({bars:.4f} of the plot is orange)")
        check(text > 0.005, f"{period}: no figure or texts ({text:.4f} white)")
        notes.append(f"{period}: bars {bars:.3f}, text {text:.3f}")

    # Escape closes the window; showing it again starts over at the week.
    desktop.run_tool(["xdotool", "windowfocus", "--sync", window])
    desktop.run_tool(["xdotool", "key", "Escape"])
    wait_windows(desktop, 0)
    show_chart(desktop)
    (again,) = wait_windows(desktop, 1)
    time.sleep(1.0)
    shoot(desktop, again, "chart-again.png")
    picker = "662x34+29+53"
    diff = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%",
                           "(", "chart-week.png", "-crop", picker, "+repage", ")",
                           "(", "chart-again.png", "-crop", picker, "+repage", ")", "null:"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=30)
    differing = float(diff.stderr.split()[0]) if diff.stderr.strip() else -1
    check(0 <= differing < 50, f"the reopened window's picker differs from the week's "
                               f"({differing} pixels)")

    program.send_signal(signal.SIGTERM)
    check(program.wait(timeout=30) == 0, "exit code after SIGTERM")
    return notes


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise = os.path.abspath(sys.argv[1])
    return run_test("e2e chart", WHOLE_TEST_SECONDS, lambda desktop: run(desktop, roamwise))


if __name__ == "__main__":
    sys.exit(main())
