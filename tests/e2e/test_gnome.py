#!/usr/bin/python3
"""The real program counting GNOME Shell's own cursor through our extension, in a
nested GNOME Shell (Wayland) on the test's Xvfb, on private session and system
buses.

usage: test_gnome.py ROAMWISE XMOVE EXTENSIONS

EXTENSIONS is the build tree's share/ folder holding
gnome-shell/extensions/roamwise@roamwise.app, the form this release's shell
loads; the shell finds it there as one installed for the whole system. The
pointer is moved on Xvfb through XTEST (xmove) over the shell's window, which the
shell takes as its own pointer's motion; the program reads no device.

1. With the extension enabled and --pointer=auto in a Wayland session, the
   program says "gnome-shell" (PointerSource, stderr) and books a path's worth at
   its own metres per pixel of the shell's output, within 0.05 %.
2. The extension disabled under the running program: it stops counting the
   shell's cursor, says once how to enable it (stderr, PointerProblem, one
   notification, to a stand-in server since the nested shell serves none), and a
   path moved meanwhile books nothing (no device can be read here). Enabled
   again, the program counts the shell's cursor anew, and a second path counts
   once: the jump to where the cursor is by then is no step.

Exits 77 (skipped) only where gnome-shell is not installed. On a release whose
shell is not GNOME 43 it says so and skips too: only the form for GNOME 43 has
been run here.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import check, run_test, wait_for  # noqa: E402

ROAMWISE, XMOVE, SHARE = sys.argv[1:4]
UUID = "roamwise@roamwise.app"
WIDTH, HEIGHT = 1000, 700
TOLERANCE = 0.0005
# Along the axes, each leg moved on its own: see drive().
PATH_A = [(100, 100), (700, 100), (700, 500), (150, 500), (150, 200), (400, 200)]
PATH_B = [(600, 600), (120, 600), (120, 300), (650, 300), (650, 450)]
MONITOR = [("SHELL", (0, 0, 1280, 800), 340, 212)]
ENABLE = f"gnome-extensions enable {UUID}"
SYSTEM_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
# The shell's settings, as GIO's keyfile backend reads them: no dconf service is
# started on a private bus.
SETTINGS = f"""[org/gnome/shell]
disable-user-extensions=false
enabled-extensions=['{UUID}']
welcome-dialog-last-shown-version='43.9'

[org/gnome/desktop/session]
idle-delay=uint32 0

[org/gnome/desktop/screensaver]
lock-enabled=false
"""


def shell_version():
    found = shutil.which("gnome-shell")
    if not found:
        return None
    out = subprocess.run([found, "--version"], capture_output=True, text=True).stdout
    match = re.search(r"(\d+)\.", out)
    return int(match.group(1)) if match else 0


def shell_env(desktop):
    env = desktop.tool_env()
    env.update({"HOME": desktop.shell_home, "XDG_RUNTIME_DIR": desktop.shell_runtime,
                "XDG_CONFIG_HOME": os.path.join(desktop.shell_home, "config"),
                "XDG_DATA_DIRS": f"{SHARE}:/usr/share", "GSETTINGS_BACKEND": "keyfile",
                "DBUS_SYSTEM_BUS_ADDRESS": desktop.system_bus, "NO_AT_BRIDGE": "1",
                "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
                "MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{WIDTH}x{HEIGHT}"})
    return env


def extensions(desktop, method, *args):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.gnome.Shell",
                           "/org/gnome/Shell", f"org.gnome.Shell.Extensions.{method}", *args],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)
    return done.stdout if done.returncode == 0 else None


def extension_enabled(desktop):
    info = extensions(desktop, "GetExtensionInfo", f"string:{UUID}")
    return info is not None and re.search(r'"state"\s+variant\s+double 1\b', info) is not None


def start_shell(desktop):
    path = os.path.join(desktop.dir, "system-bus")
    config = os.path.join(desktop.dir, "system-bus.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(SYSTEM_BUS.format(path=path))
    with desktop.log("system-bus.log") as log:
        desktop.spawn(["dbus-daemon", f"--config-file={config}", "--nofork"], stdout=log,
                      stderr=log)
    wait_for("the private system bus", lambda: os.path.exists(path), 20)
    desktop.system_bus = f"unix:path={path}"
    desktop.shell_home = os.path.join(desktop.dir, "shell-home")
    desktop.shell_runtime = os.path.join(desktop.dir, "shell-runtime")
    settings = os.path.join(desktop.shell_home, "config", "glib-2.0", "settings")
    os.makedirs(settings)
    os.makedirs(desktop.shell_runtime, mode=0o700)
    with open(os.path.join(settings, "keyfile"), "w", encoding="utf-8") as f:
        f.write(SETTINGS)
    with desktop.log("gnome-shell.log") as log:
        shell = desktop.spawn(["gnome-shell", "--nested", "--wayland", "--no-x11"],
                              env=shell_env(desktop), stdout=log, stderr=log)
    wait_for("our extension enabled in the shell",
             lambda: shell.poll() is None and extension_enabled(desktop), 90)
    return shell


def start_roamwise(desktop):
    env = desktop.program_env()
    env.update({"XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": "wayland",
                "WAYLAND_DISPLAY": os.path.join(desktop.shell_runtime, "wayland-0")})
    env.pop("DISPLAY", None)
    desktop.roamwise_log = os.path.join(desktop.dir, "roamwise.log")
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([ROAMWISE], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, 60)
    wait_for("PointerSource gnome-shell",
             lambda: desktop.property("PointerSource") == "gnome-shell", 30)
    return program


def booked(desktop):
    """Metres of the day after a nudge of one pixel a second after the last
    movement, which books what was pending."""
    time.sleep(1.1)
    x, y = desktop.at
    desktop.run_tool([XMOVE, "path", f"{x},{y}", f"{x + 1},{y}", "--step", "1"])
    desktop.at = (x + 1, y)
    time.sleep(0.5)
    return float(desktop.property("TodayMeters"))


def drive(desktop, corners):
    """Goes to the first corner (a jump: nothing booked), waits, then along the
    path; returns the metres before it and its length in pixels.

    The shell reads the pointer once a pass of its main loop, and a pass that
    draws a frame takes some milliseconds: movements that arrive meanwhile
    reach it as one, the cursor going straight from the first to the last. Along
    a line that loses nothing; across a corner it would cut it. So each leg is
    one line along an axis, and the shell is given a moment at each corner."""
    x, y = corners[0]
    desktop.run_tool([XMOVE, "path", f"{x},{y}"])
    desktop.at = (x, y)
    time.sleep(0.5)
    before = booked(desktop)
    length = 0.0
    # From where the nudge left the pointer, beside the first corner.
    legs = [((x + 1, y), corners[1])] + list(zip(corners[1:], corners[2:]))
    for (ax, ay), (bx, by) in legs:
        out = desktop.run_tool([XMOVE, "path", f"{ax},{ay}", f"{bx},{by}", "--step", "5",
                                "--interval-us", "2000"])
        length += float(next(line.split()[1] for line in out.splitlines()
                             if line.startswith("length ")))
        time.sleep(0.05)
    desktop.at = corners[-1]
    return before, length


def body(desktop):
    started = time.monotonic()
    notes = []
    start_shell(desktop)
    notes.append(f"shell up with the extension in {time.monotonic() - started:.1f} s")

    # 1. Counting the shell's cursor. The nested shell serves no notifications: a
    # stand-in takes what the program says there.
    notify_log = os.path.join(desktop.dir, "notify.jsonl")
    with desktop.log("notifyserver.err") as err:
        desktop.spawn([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "notifyserver.py"), notify_log],
                      env=desktop.tool_env(), stderr=err)
    wait_for("the notification server", lambda: desktop.bus_has_owner(
        "org.freedesktop.Notifications"))
    start_roamwise(desktop)
    mpp = desktop.metres_per_pixel()
    start, first = drive(desktop, PATH_A)
    mid = booked(desktop)

    # 2. Switched off and on again under the running program.
    check(extensions(desktop, "DisableExtension", f"string:{UUID}") is not None,
          "DisableExtension failed")
    wait_for("PointerSource no longer gnome-shell",
             lambda: desktop.property("PointerSource") not in (None, "gnome-shell"), 20)
    wait_for("PointerProblem naming the command",
             lambda: ENABLE in (desktop.property("PointerProblem") or ""), 20)
    drive(desktop, PATH_B)
    booked(desktop)
    check(extensions(desktop, "EnableExtension", f"string:{UUID}") is not None,
          "EnableExtension failed")
    wait_for("PointerSource gnome-shell again",
             lambda: desktop.property("PointerSource") == "gnome-shell", 20)
    time.sleep(1.1)
    back = float(desktop.property("TodayMeters"))
    resumed, second = drive(desktop, PATH_B)
    end = booked(desktop)

    for what, got, worth in (("enabled", mid - start, first + 1),
                             ("enabled again", end - resumed, second + 1)):
        check(abs(got - worth * mpp) <= TOLERANCE * worth * mpp,
              f"{what}: {got:.6f} m booked for {worth * mpp:.6f} m")
        notes.append(f"{what}: {got:.6f} m booked, path worth {worth * mpp:.6f} m "
                     f"({(got / (worth * mpp) - 1) * 1e6:+.0f} ppm)")
    # Nothing moved while it was off counts, nor the cursor's way meanwhile once
    # it is on again: its first position is where the cursor already is.
    check(abs(back - mid) < 1e-9, f"{back - mid:.6f} m booked while the extension was off")
    with open(desktop.roamwise_log, encoding="utf-8", errors="replace") as f:
        log = f.read()
    check(log.count("counting GNOME Shell's own cursor") == 2,
          f"not told twice that the shell's cursor counts:\n{log}")
    check(log.count(ENABLE) == 1, f"the command that enables it not said once:\n{log}")
    with open(notify_log, encoding="utf-8") as f:
        bodies = [json.loads(line).get("body", "") for line in f if line.strip()]
    check(sum(ENABLE in body for body in bodies) == 1,
          f"not notified once of the command: {bodies}")
    notes.append(f"run time {time.monotonic() - started:.1f} s")
    return notes


if __name__ == "__main__":
    version = shell_version()
    if version is None:
        print("gnome-shell is not installed: skipped")
        sys.exit(77)
    if version != 43:
        print(f"GNOME Shell {version}: this test has been run only with GNOME 43's form of "
              "the extension: skipped")
        sys.exit(77)
    sys.exit(run_test("e2e_gnome", 240, body, monitors=MONITOR))
