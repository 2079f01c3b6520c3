#!/usr/bin/python3
"""The real program as a native Wayland client, under a headless Weston, with no
X server at all.

usage: umockdev-wrapper test_wayland.py ROAMWISE FSTATSHIM

The program starts as in a Wayland session (WAYLAND_DISPLAY and
XDG_SESSION_TYPE=wayland, no DISPLAY, no QT_QPA_PLATFORM), on a private session
bus with a stand-in StatusNotifierItem host (sniwatcher.py) and a stand-in
notification server (notifyserver.py), reading umockdev's emulated mouse (see
test_libinput.py) through libinput. What it asks of the compositor is read from
Weston's protocol log; what it shows, from Weston's screenshots.

1. It starts, answers on the bus, reads the mouse ("libinput"), and books the
   mouse's 500 pixels against the display's size as Qt reports it.
2. Its tray item registers, and asks the host to open the native menu on a
   click (ItemIsMenu), since it cannot place its own there; Activate, which
   some hosts call anyway, fails (NotSupported) and opens nothing.
3. ShowChart makes one toplevel, with the orange bars in the screenshot
   (wayland-chart.png); a second ShowChart makes no other.
4. ShowAchievements makes another toplevel, with the day's medals arriving
   (wayland-achievements.png).
5. ToggleMenu shows the panel as a toplevel of its own (wayland-menu.png);
   ToggleMenu again takes it away. Every toplevel's app id is
   "app.roamwise.Roamwise", the desktop entry the package installs.
6. LiveDemo sends a notification: app name "Roamwise", its icon, the remark as
   summary, 3 s expiry, transient, normal urgency (shown, not only listed), the
   desktop entry; the next one replaces it.
7. Without a notification server LiveDemo shows nothing, and stderr says so once.
8. Quit saves the metres and ends the program.
"""

import glob
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from umockbed import STEP, Testbed, spin, udev_script  # noqa: E402
from xdesktop import BUS_NAME, CLOCK, Failure, check, run_test, with_clock  # noqa: E402
import xdesktop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
STEPS = 50
SEEDED = 1234.0
READY_SECONDS = 60
ORANGE = "rgb(238,99,51)"
REMARKS = {"Counting meters", "Let’s roll!"}


def wait_for(what, condition, seconds=15):
    # The emulated devices' part of the emulation runs while it waits.
    return xdesktop.wait_for(what, condition, seconds, pause=spin)


def bus(desktop, *args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)


def call(desktop, method):
    done = bus(desktop, f"--dest={BUS_NAME}", "/app/roamwise/Roamwise",
               f"app.roamwise.Roamwise.{method}")
    check(done.returncode == 0, f"{method}: {done.stderr}")


def prop(desktop, name, dest=BUS_NAME, path="/app/roamwise/Roamwise",
         interface="app.roamwise.Roamwise"):
    done = bus(desktop, f"--dest={dest}", path, "org.freedesktop.DBus.Properties.Get",
               f"string:{interface}", f"string:{name}")
    check(done.returncode == 0, f"{name}: {done.stderr}")
    kind, text = done.stdout.split("variant", 1)[1].split(None, 1)
    text = text.strip()
    if kind == "string":
        return text.strip('"')
    if kind == "boolean":
        return text == "true"
    return float(text)


def lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def toplevels(protocol_log):
    """How many toplevels the program has asked for so far."""
    return sum(" rq xdg_surface@" in line and ".get_toplevel(" in line
               for line in lines(protocol_log))


def shoot(desktop, name):
    """A screenshot of the whole output by weston-screenshooter, saved as name."""
    folder = os.path.join(desktop.dir, "shots")
    os.makedirs(folder, exist_ok=True)
    before = set(glob.glob(os.path.join(folder, "*.png")))
    subprocess.run(["weston-screenshooter"], cwd=folder, env=desktop.tool_env(),
                   capture_output=True, timeout=20, check=True)
    (made,) = set(glob.glob(os.path.join(folder, "*.png"))) - before
    os.replace(made, name)
    return name


def share(desktop, path, colour):
    return float(desktop.run_tool(
        ["convert", path, "-fuzz", "12%", "-fill", "white", "-opaque", colour, "-fill", "black",
         "+opaque", "white", "-format", "%[fx:mean]", "info:"]))


def notifications(path):
    return [json.loads(line) for line in lines(path) if line.startswith("{\"app_name\"")]


def start_helper(desktop, script, log_path, name):
    with desktop.log(os.path.basename(script) + ".err") as err:
        helper = desktop.spawn([sys.executable, os.path.join(HERE, script), log_path],
                               env=desktop.tool_env(), stderr=err)
    wait_for(name, lambda: desktop.bus_has_owner(name))
    return helper


def body(desktop, roamwise, shim):
    notes = []
    notify_log = os.path.join(desktop.dir, "notify.jsonl")
    notify = start_helper(desktop, "notifyserver.py", notify_log,
                          "org.freedesktop.Notifications")
    sni_log = os.path.join(desktop.dir, "sni.jsonl")
    start_helper(desktop, "sniwatcher.py", sni_log, "org.kde.StatusNotifierWatcher")

    bed = Testbed(desktop.dir)
    bed.plug_mouse(9)
    env = desktop.program_env("wayland")
    config = os.path.join(env["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(config)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        # 1234 m earlier today: medals to celebrate when the achievements open.
        json.dump({"pointerAccel": {"profile": "flat", "speed": 0}, "lang": "en",
                   "loginItemAutoSet": True,
                   "metersByDay": {CLOCK.day(): SEEDED}}, f)
    env = with_clock({**env, **bed.env(shim)})
    # Weston's headless output comes without a seat, and Qt 6.4's text-input
    # support then reads a seat that is not there as soon as a text is laid out;
    # every desktop has a seat. No input method is asked for here.
    env["QT_IM_MODULE"] = "none"
    check("DISPLAY" not in env and "QT_QPA_PLATFORM" not in env, "an X11 hint in the env")
    protocol_log = desktop.weston_log
    output_log = os.path.join(desktop.dir, "roamwise-wayland.log")
    with open(output_log, "wb") as log:
        program = desktop.spawn(udev_script() + [roamwise], env=env, stdout=log, stderr=log)
    desktop.logs.append(output_log)

    # 1. On the bus, reading the mouse, counting against the output's size.
    deadline = time.monotonic() + READY_SECONDS
    while desktop.title() is None:
        check(program.poll() is None, f"exit code {program.poll()} at start")
        check(time.monotonic() < deadline, "no title on the bus")
        spin(0.1)
    check(prop(desktop, "PointerSource") == "libinput",
          f"PointerSource {prop(desktop, 'PointerSource')}")
    bed.move(9, [STEP] * STEPS)
    def settled():
        first = prop(desktop, "TodayMeters") - SEEDED
        spin(1.0)
        return first > 0 and first == prop(desktop, "TodayMeters") - SEEDED and first
    metres = wait_for("the mouse's metres", settled, 30)
    # The output's physical width as the compositor told the program, over its
    # 1280 pixels (Weston's headless output says a millimetre a pixel).
    (geometry,) = {l.split(".geometry(", 1)[1] for l in lines(protocol_log)
                   if " ev wl_output@" in l and ".geometry(" in l}
    width_mm = int(geometry.split(",")[2])
    expected = STEPS * STEP * width_mm / 1280 / 1000
    check(abs(metres - expected) < 1e-6, f"{metres} m for {STEPS * STEP} px; expected {expected} "
          f"for an output {width_mm} mm wide")
    notes.append(f"{metres:.6f} m for {STEPS * STEP} px on an output {width_mm} mm wide")
    # The output's identity is the maker and model the compositor gives (a headless
    # output has no connector of the kernel's to read an EDID from), and its width
    # the reported one.
    make, model = (part.strip().strip('"') for part in geometry.split(",")[5:7])
    shown = subprocess.run([roamwise, "displays", "--json"], env=env, capture_output=True,
                           text=True, timeout=30)
    (output,) = json.loads(shown.stdout)
    check(output["identity"] == f"{make}-{model}" and output["source"] == "reported"
          and output["usedMm"] == width_mm and output["width"] == 1280,
          f"displays on Wayland: {output} (make {make!r}, model {model!r})")

    # 2. The tray item.
    wait_for("the tray item", lambda: any('"registered"' in l for l in lines(sni_log)))
    service = f"org.kde.StatusNotifierItem-{program.pid}-1"
    check(prop(desktop, "ItemIsMenu", service, "/StatusNotifierItem",
               "org.kde.StatusNotifierItem") is True, "ItemIsMenu is not set on Wayland")
    # Hosts that call Activate on a click anyway (Plasma's) open the native menu
    # when it fails: it fails, and no window comes up in the middle of the screen.
    shown = toplevels(protocol_log)
    done = bus(desktop, f"--dest={service}", "/StatusNotifierItem",
               "org.kde.StatusNotifierItem.Activate", "int32:600", "int32:0")
    check(done.returncode != 0 and "org.freedesktop.DBus.Error.NotSupported" in done.stderr,
          f"Activate on Wayland: exit {done.returncode}, {done.stderr.strip()!r}")
    spin(1.0)
    check(toplevels(protocol_log) == shown, "Activate opened a window on Wayland")

    # 3. The chart: one toplevel, drawn.
    before = toplevels(protocol_log)
    call(desktop, "ShowChart")
    wait_for("the chart's toplevel", lambda: toplevels(protocol_log) == before + 1)
    spin(1.5)
    chart = shoot(desktop, os.path.abspath("wayland-chart.png"))
    orange = share(desktop, chart, ORANGE)
    check(orange > 0.002, f"no orange bars in the screenshot ({orange:.4f})")
    call(desktop, "ShowChart")
    spin(1.0)
    check(toplevels(protocol_log) == before + 1, "a second ShowChart made another toplevel")
    check(any('set_title("Roamwise")' in line for line in lines(protocol_log)),
          "the chart's toplevel has no title")

    # 4. The achievements, with today's medals arriving.
    medals = int(prop(desktop, "MedalsToday"))
    check(medals > 0, "no medals for 1234 m")
    call(desktop, "ShowAchievements")
    wait_for("the achievements' toplevel", lambda: toplevels(protocol_log) == before + 2)
    spin(2.5)
    shoot(desktop, os.path.abspath("wayland-achievements.png"))

    # 5. The menu panel, wherever the compositor puts it.
    call(desktop, "ToggleMenu")
    wait_for("the menu's toplevel", lambda: toplevels(protocol_log) == before + 3)
    spin(1.0)
    check(any('set_title("Roamwise menu")' in line for line in lines(protocol_log)),
          "the menu's toplevel has no title")
    shoot(desktop, os.path.abspath("wayland-menu.png"))
    def destroyed():
        return sum(" rq xdg_toplevel@" in l and ".destroy()" in l for l in lines(protocol_log))
    before_close = destroyed()
    spin(0.5)
    call(desktop, "ToggleMenu")
    wait_for("the menu to go", lambda: destroyed() > before_close)
    # Every toplevel names the desktop entry it belongs to, for the compositor's
    # taskbar name and icon.
    app_ids = {line.split('.set_app_id("', 1)[1].split('"', 1)[0] for line in lines(protocol_log)
               if " rq xdg_toplevel@" in line and '.set_app_id("' in line}
    check(app_ids == {"app.roamwise.Roamwise"}, f"the toplevels' app ids: {app_ids}")
    notes.append(f"toplevels: chart, achievements, menu; orange {orange:.4f} of the output")

    # 6. Remarks as notifications.
    call(desktop, "LiveDemo")
    first = wait_for("a notification", lambda: notifications(notify_log))[0]
    check(first["app_name"] == "Roamwise" and first["app_icon"] == "roamwise" and
          first["expire_timeout"] == 3000 and first["hints"].get("transient") is True and
          first["hints"].get("urgency") == 1 and
          first["hints"].get("desktop-entry") == "app.roamwise.Roamwise" and
          (first["summary"] in REMARKS or first["summary"].endswith(" km today")),
          f"notification {first}")
    spin(3.5)
    call(desktop, "LiveDemo")
    second = wait_for("a second notification", lambda: notifications(notify_log)[1:])[0]
    check(second["replaces_id"] == first["id"], f"the second did not replace the first: {second}")
    notes.append(f"notifications: {first['summary']!r}, then {second['summary']!r} replacing "
                 f"id {first['id']}")

    # 7. No notification server: nothing, and one line on stderr.
    notify.terminate()
    notify.wait(timeout=10)
    wait_for("the server to go", lambda: not desktop.bus_has_owner("org.freedesktop.Notifications"))
    for _ in range(2):
        spin(3.5)
        call(desktop, "LiveDemo")
    spin(4.0)

    # 8. Quit saves.
    call(desktop, "Quit")
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after Quit")
    missing = [l for l in lines(output_log) if "no notification server" in l]
    check(len(missing) == 1, f"{len(missing)} lines about the missing server")
    with open(os.path.join(config, "defaults.json")) as f:
        saved = sum(json.load(f)["metersByDay"].values()) - SEEDED
    check(abs(saved - metres) < 1e-6, f"saved {saved} m more, counted {metres} m")
    return notes


def main():
    roamwise, shim = (os.path.abspath(p) for p in sys.argv[1:3])
    if os.geteuid() != 0:
        print("SKIP: umockdev's testbed needs a private mount namespace (root)")
        return 77
    return run_test("e2e wayland", 240, lambda desktop: body(desktop, roamwise, shim),
                    wayland=True)


if __name__ == "__main__":
    sys.exit(main())
