#!/usr/bin/python3
"""The real program in a real sway session: sway itself (headless, software
rendering), waybar with its tray and a module that follows the title, and mako
showing the notifications, as a light Wayland desktop is set up.

usage: test_sway.py ROAMWISE

sway refuses to run as root, so it alone runs as the unprivileged user nobody,
with a runtime folder and a home of that user's in the test's private folder.
Everything else runs as the test's own user: waybar, mako, grim, swaymsg, the
program and its command line, all on the test's private session bus. Clients
find sway by the whole path of its Wayland socket, swaymsg by SWAYSOCK; the
superuser may connect to sockets another user owns. No mouse is plugged in: the
program starts in its "no mouse" state, which changes nothing checked here.

Each part is checked on its own, and every part that fails is reported:

1. The tray: waybar's watcher lists the item, its host is registered, and the
   item's native menu (com.canonical.dbusmenu GetLayout) has the Chart and Quit
   rows.
2. The headless output reports 0 mm: `roamwise displays --json` lists it with
   that, on the fallback width, and the bus's Displays says the same.
3. `roamwise title --follow`, started before the program as a status bar's
   module is at login: the title once it is up, an empty line once `roamwise
   quit` has ended it, the title again after a new start; 0 on SIGTERM.
4. `roamwise menu` makes a floating window "Roamwise menu" with the program's
   application id, drawn; `roamwise menu` again takes it away.
5. LiveDemo, with the pointer never moved, reaches mako: `makoctl list` shows a
   notification from "Roamwise".
6. A screenshot by grim of the whole output (sway-desktop.png in the working
   folder): bar with the title and the tray item, the menu panel, the
   notification.
"""

import glob
import json
import os
import shlex
import signal
import subprocess
import sys
import threading
import time
import traceback

sys.dont_write_bytecode = True

from gi.repository import Gio, GLib  # noqa: E402
from xdesktop import BUS_NAME, CLOCK, Desktop, Failure, check, wait_for  # noqa: E402

WHOLE_TEST_SECONDS = 180
READY_SECONDS = 60
WIDTH, HEIGHT = 1600, 900
NOBODY = 65534
SEEDED = 1234.0
PATH = "/app/roamwise/Roamwise"
IFACE = "app.roamwise.Roamwise"
WATCHER = "org.kde.StatusNotifierWatcher"
MENU_TITLE = "Roamwise menu"
APP_ID = "app.roamwise.Roamwise"
# What the program takes a pixel to be on a display that gives no size (as in
# e2e_displays: 211.2 mm for 960 pixels).
FALLBACK_MM_PER_PX = 0.22
SCREENSHOT = "sway-desktop.png"
WALLPAPER = "#8da4b8"


class OutOfTime(BaseException):
    """Not a Failure, so that no part takes it for its own and goes on."""


# --- the session ---------------------------------------------------------------

def start_sway(desktop):
    """sway as nobody, headless, on one output of WIDTH x HEIGHT. Sets WAYLAND_DISPLAY
    (the socket's whole path) and SWAYSOCK for every client the desktop starts."""
    # sway will not run as root: as root the test hands it to nobody, which must
    # reach its folders through the test's private one. Passing through is enough;
    # listing stays refused.
    drop = os.geteuid() == 0
    if drop:
        os.chmod(desktop.dir, 0o711)
        folder = desktop.dir
        while folder != os.path.dirname(folder):
            folder = os.path.dirname(folder)
            check(os.stat(folder).st_mode & 0o001,
                  f"{folder} may not be passed through by other users, so sway (as nobody) "
                  f"cannot reach its folders in {desktop.dir}; set TMPDIR to another folder")
    base = os.path.join(desktop.dir, "sway")
    os.makedirs(base, mode=0o755)
    runtime, home = os.path.join(base, "runtime"), os.path.join(base, "home")
    for own in (runtime, home):
        os.makedirs(own, mode=0o700)
        if drop:
            os.chown(own, NOBODY, NOBODY)
    config = os.path.join(base, "config")
    with open(config, "w") as f:
        # Every output, whatever this version of sway calls its headless one.
        # A light wallpaper (swaybg), for the dark panel to stand out from.
        f.write(f"output * resolution {WIDTH}x{HEIGHT} bg {WALLPAPER} solid_color\n"
                # No X server: sway would look for Xwayland, and not find it.
                "xwayland disable\n"
                "default_border none\n"
                "default_floating_border none\n")
    os.chmod(config, 0o644)
    env = {"HOME": home, "XDG_RUNTIME_DIR": runtime,
           "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
    # What setpriv --reuid --regid --clear-groups does, from the standard library.
    user = {"user": NOBODY, "group": NOBODY, "extra_groups": []} if drop else {}
    with desktop.log("sway.log") as log:
        sway = desktop.spawn(["sway", "-c", config], env=env, stdout=log, stderr=log, cwd=home,
                             **user)

    def sockets():
        check(sway.poll() is None, f"sway exited ({sway.returncode}) at start")
        display = [p for p in glob.glob(os.path.join(runtime, "wayland-*"))
                   if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
        return len(display) == 1 and len(ipc) == 1 and (display[0], ipc[0])

    display, ipc = wait_for("sway's sockets", sockets, 30)
    desktop.env["WAYLAND_DISPLAY"] = display
    desktop.env["SWAYSOCK"] = ipc
    # The clients' own runtime folder, not the machine's.
    clients = os.path.join(desktop.dir, "clients-runtime")
    os.makedirs(clients, mode=0o700)
    desktop.env["XDG_RUNTIME_DIR"] = clients

    seen = []

    def output():
        done = subprocess.run(["swaymsg", "-t", "get_outputs", "--raw"], env=desktop.tool_env(),
                              capture_output=True, text=True, timeout=20)
        if done.returncode != 0:
            seen[:] = [done.stderr.strip()]
            return None
        outputs = [o for o in json.loads(done.stdout) if o.get("active")]
        seen[:] = [(o.get("name"), o.get("current_mode")) for o in outputs]
        mode = outputs[0].get("current_mode", {}) if len(outputs) == 1 else {}
        return (mode.get("width"), mode.get("height")) == (WIDTH, HEIGHT) and outputs[0]

    try:
        return wait_for(f"sway's one output at {WIDTH}x{HEIGHT}", output, 30)
    except Failure as failure:
        raise Failure(f"{failure}; swaymsg -t get_outputs: {seen}") from None


def tools_env(desktop):
    """For waybar and mako: a home of their own, so that no configuration of the
    machine's user is read."""
    env = desktop.tool_env()
    # The platform the other tests force on the program has no business here.
    env.pop("QT_QPA_PLATFORM", None)
    home = os.path.join(desktop.dir, "tools-home")
    os.makedirs(home, mode=0o700, exist_ok=True)
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
                "XDG_DATA_HOME": os.path.join(home, "data"), "NO_AT_BRIDGE": "1",
                "GDK_BACKEND": "wayland"})
    return env


def start_mako(desktop):
    with desktop.log("mako.log") as log:
        mako = desktop.spawn(["mako"], env=tools_env(desktop), stdout=log, stderr=log)
    wait_for("mako on the bus", lambda: running(mako, "mako")
             and desktop.bus_has_owner("org.freedesktop.Notifications"))
    return mako


def start_waybar(desktop, roamwise):
    """waybar at the top: a module showing `roamwise title --follow`, and the tray,
    which is also the bus's StatusNotifierWatcher."""
    config = os.path.join(desktop.dir, "waybar.json")
    style = os.path.join(desktop.dir, "waybar.css")
    with open(config, "w") as f:
        json.dump({"layer": "top", "position": "top", "height": 30,
                   "modules-right": ["custom/roamwise", "tray"],
                   "custom/roamwise": {"exec": shlex.join([roamwise, "title", "--follow"]),
                                       "return-type": ""},
                   "tray": {"icon-size": 22, "spacing": 8}}, f)
    with open(style, "w") as f:
        f.write('* { font-family: "DejaVu Sans"; font-size: 15px; }\n'
                "window#waybar { background: #1d2430; color: #f2f2f2; }\n"
                "#custom-roamwise, #tray { padding: 0 10px; }\n")
    # The module's follower runs in the bar's environment, as a user's bar starts
    # it: it needs nothing but the bus.
    with desktop.log("waybar.log") as log:
        waybar = desktop.spawn(["waybar", "-c", config, "-s", style], env=tools_env(desktop),
                               stdout=log, stderr=log)
    wait_for("waybar's tray on the bus",
             lambda: running(waybar, "waybar") and desktop.bus_has_owner(WATCHER))
    return waybar


def running(process, name):
    check(process.poll() is None, f"{name} exited ({process.returncode})")
    return True


def descendants(pid):
    found = []
    for task in glob.glob(f"/proc/{pid}/task/*/children"):
        try:
            with open(task) as f:
                children = [int(c) for c in f.read().split()]
        except OSError:
            continue
        for child in children:
            found += [child] + descendants(child)
    return found


# --- the bus -------------------------------------------------------------------

class Bus:
    def __init__(self, desktop):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, args=None, reply=None):
        result = self.connection.call_sync(name, path, interface, method, args,
                                           GLib.VariantType(reply) if reply else None,
                                           Gio.DBusCallFlags.NONE, 10000, None)
        return result.unpack() if result is not None else None

    def prop(self, name, path, interface, prop):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, prop)), "(v)")[0]


# --- the program ---------------------------------------------------------------

def program_env(desktop):
    env = desktop.program_env("home")
    # As a sway session's programs have it.
    env["XDG_CURRENT_DESKTOP"] = "sway"
    check("DISPLAY" not in env and "QT_QPA_PLATFORM" not in env, "an X11 hint in the env")
    check(env.get("XDG_SESSION_TYPE") == "wayland", "not started as in a Wayland session")
    return env


def seed(desktop):
    config = os.path.join(program_env(desktop)["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(config)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True,
                   "metersByDay": {CLOCK.day(): SEEDED}}, f)


def start_program(desktop, roamwise, name):
    log_path = os.path.join(desktop.dir, name + ".log")
    with open(log_path, "wb") as log:
        program = desktop.spawn([roamwise], env=program_env(desktop), stdout=log, stderr=log)
    desktop.logs.append(log_path)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program


def cli(desktop, roamwise, *args):
    done = subprocess.run([roamwise, *args], env=program_env(desktop), capture_output=True,
                          text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


class Follower:
    """`roamwise title --follow` with its lines read as they come."""

    def __init__(self, desktop, roamwise):
        with desktop.log("follower.err") as err:
            self.process = desktop.spawn([roamwise, "title", "--follow"], env=program_env(desktop),
                                         stdout=subprocess.PIPE, stderr=err, text=True)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        try:
            for line in self.process.stdout:
                with self.lock:
                    self.lines.append(line.rstrip("\n"))
        except (OSError, ValueError):
            pass  # closed by the clean-up

    def seen(self):
        with self.lock:
            return list(self.lines)

    def waits(self):
        """Before the program's start: an empty line, for a bar to hide the module."""
        wait_for("the follower's empty line while no Roamwise runs", lambda: self.shows(""))
        return f"follow: an empty line before the start ({self.seen()})"

    def shows(self, text):
        """True once the last line is text; Failure if the follower has ended."""
        check(self.process.poll() is None,
              f"the follower ended ({self.process.returncode}) after {self.seen()}")
        lines = self.seen()
        return bool(lines) and lines[-1] == text


# --- what is checked -----------------------------------------------------------

def windows(desktop):
    """Every window in sway's tree, with whether it floats (under a workspace's
    floating_nodes)."""
    tree = json.loads(desktop.run_tool(["swaymsg", "-t", "get_tree", "--raw"]))
    found = []

    def walk(node, parent_type, floating):
        if node.get("type") in ("con", "floating_con") and not node.get("nodes") \
                and (node.get("pid") or node.get("app_id") or node.get("window")):
            found.append((node, floating and parent_type == "workspace"))
        for child in node.get("nodes", []):
            walk(child, node.get("type"), False)
        for child in node.get("floating_nodes", []):
            walk(child, node.get("type"), True)

    walk(tree, None, False)
    return found


def notifications(desktop):
    """The app names of mako's notifications, from `makoctl list`: JSON of busctl
    (mako 1.7), a text listing (1.8 on), or a JSON array (with -j, later)."""
    done = subprocess.run(["makoctl", "list"], env=tools_env(desktop), capture_output=True,
                          text=True, timeout=20)
    check(done.returncode == 0, f"makoctl list: {done.returncode} {done.stderr}")
    text = done.stdout.strip()
    if text.startswith(("{", "[")):
        listed = json.loads(text)
        items = listed["data"][0] if isinstance(listed, dict) else listed
        names = []
        for item in items:
            name = item.get("app-name", "")
            names.append(name.get("data", "") if isinstance(name, dict) else name)
        return names
    return [line.split(":", 1)[1].strip() for line in text.splitlines()
            if line.strip().startswith("App name:")]


def mean(path, x, y, w, h):
    return float(subprocess.run(
        ["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "gray",
         "-format", "%[fx:mean]", "info:"], capture_output=True, text=True, timeout=30,
        check=True).stdout)


def tray(desktop, bus, program):
    service = f"org.kde.StatusNotifierItem-{program.pid}-1"

    def listed():
        items = bus.prop(WATCHER, "/StatusNotifierWatcher", WATCHER,
                         "RegisteredStatusNotifierItems")
        return [i for i in items if i == service or i.startswith(service + "/")] or None
    wait_for(f"{service} among waybar's RegisteredStatusNotifierItems", listed)
    check(bus.prop(WATCHER, "/StatusNotifierWatcher", WATCHER, "IsStatusNotifierHostRegistered"),
          "waybar's watcher has no host registered")
    menu_path = bus.prop(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Menu")
    _, (_, _, children) = bus.call(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                                   GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    labels = [props.get("label", "") for _, props, _ in children]
    check("Chart" in labels and "Quit" in labels,
          f"the native menu at {menu_path} lacks Chart or Quit: {labels}")
    return f"tray: {listed()[0]}, menu rows {[l for l in labels if l]}"


def displays(desktop, bus, roamwise, output):
    code, out, err = cli(desktop, roamwise, "displays", "--json")
    check(code == 0, f"displays --json: {code} {err}")
    listed = json.loads(out)
    name = output["name"]
    used = round(WIDTH * FALLBACK_MM_PER_PX, 1)
    check(len(listed) == 1 and listed[0]["name"] == name
          and (listed[0]["width"], listed[0]["height"]) == (WIDTH, HEIGHT),
          f"displays --json lists {listed}, not sway's one output {name} {WIDTH}x{HEIGHT}")
    (shown,) = listed
    check(shown["reportedMm"] == 0 and shown["source"] == "fallback"
          and abs(shown["usedMm"] - used) < 0.05,
          f"displays --json: {shown}; sway's headless {name} gives no size (0 mm), so "
          f"expected reportedMm 0, source fallback, usedMm {used}")
    (on_bus,) = bus.call(BUS_NAME, PATH, IFACE, "Displays", None, "(aa{sv})")
    mine = [d for d in on_bus if d.get("name") == name]
    check(len(mine) == 1 and mine[0].get("reportedMm") == 0
          and mine[0].get("source") == "fallback"
          and abs(mine[0].get("usedMm", -1) - shown["usedMm"]) < 1e-6,
          f"the bus's Displays {on_bus} does not agree with displays --json {shown}")
    return f"displays: {name} reports 0 mm, {shown['usedMm']:g} mm used ({shown['source']})"


def follow(desktop, roamwise, follower, state):
    """The follower across a quit and a new start; state["program"] is the running
    copy, replaced here."""
    title = desktop.title()
    wait_for(f"the follower to print the title {title!r}", lambda: follower.shows(title))
    lines = follower.seen()
    first = next(i for i, line in enumerate(lines) if line)
    check(all(lines[first:]), f"an empty line while the program ran: {lines}")
    code, _, err = cli(desktop, roamwise, "quit")
    check(code == 0, f"roamwise quit: {code} {err}")
    program = state["program"]
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after roamwise quit")
    del state["program"]
    wait_for("the follower's empty line after the quit", lambda: follower.shows(""))
    state["program"] = start_program(desktop, roamwise, "roamwise-again")
    again = desktop.title()
    wait_for(f"the follower to print the title {again!r} after the new start",
             lambda: follower.shows(again))
    follower.process.send_signal(signal.SIGTERM)
    code = follower.process.wait(timeout=10)
    check(code == 0, f"the follower ended with {code} on SIGTERM")
    return f"follow: {follower.seen()}"


def menu_window(desktop):
    shown = [(node, floating) for node, floating in windows(desktop)
             if node.get("name") == MENU_TITLE]
    return shown or None


def menu(desktop, roamwise):
    code, _, err = cli(desktop, roamwise, "menu")
    check(code == 0, f"roamwise menu: {code} {err}")
    ((node, floating),) = wait_for(f"a window {MENU_TITLE!r} in sway's tree",
                                   lambda: menu_window(desktop))
    check(floating, f"{MENU_TITLE!r} is not floating (not under a workspace's floating_nodes): "
          f"type {node.get('type')}, rect {node.get('rect')}")
    check(node.get("app_id") == APP_ID,
          f"{MENU_TITLE!r} has the app_id {node.get('app_id')!r}, not {APP_ID!r}")
    return f"menu: {MENU_TITLE!r} floating, app_id {APP_ID!r}, rect {node.get('rect')}"


def live_demo(desktop, bus):
    bus.call(BUS_NAME, PATH, IFACE, "LiveDemo")
    def listed():
        names = notifications(desktop)
        return "Roamwise" in names and names
    names = wait_for("a notification from Roamwise in makoctl list", listed, 10)
    return f"notifications in mako: {names}"


def shoot(desktop, node):
    """The whole output by grim, once the panel is drawn: dark glass on the light
    wallpaper."""
    path = os.path.abspath(SCREENSHOT)
    rect = node["rect"]
    inner = (rect["x"] + rect["width"] // 4, rect["y"] + rect["height"] // 4,
             rect["width"] // 2, rect["height"] // 2)
    grey = {}

    def drawn():
        desktop.run_tool(["grim", path])
        grey["panel"] = mean(path, *inner)
        grey["wallpaper"] = mean(path, 40, HEIGHT - 140, 100, 100)
        return abs(grey["panel"] - grey["wallpaper"]) > 0.05

    try:
        wait_for("the panel in the screenshot", drawn, 10)
    except Failure:
        raise Failure(f"the panel's place in {path} looks like the empty desktop "
                      f"({grey['panel']:.3f} against {grey['wallpaper']:.3f} grey): the window "
                      f"is not drawn") from None
    return f"screenshot {path}: panel {grey['panel']:.3f}, wallpaper {grey['wallpaper']:.3f} grey"


def body(desktop, roamwise, output):
    notes = [f"sway output {output['name']} {WIDTH}x{HEIGHT}, make {output.get('make')!r}"]
    failed = []
    parts = []
    bus = Bus(desktop)

    def part(name, run, *args):
        parts.append(name)
        try:
            notes.append(run(*args))
        except Failure as failure:
            failed.append(f"{name}: {failure}")
        except Exception:  # a broken reply is a failed part, not the end of the others
            failed.append(f"{name}: {traceback.format_exc()}")

    start_mako(desktop)
    desktop.waybar = start_waybar(desktop, roamwise)
    seed(desktop)
    # Started first, as a bar's module is at login.
    follower = Follower(desktop, roamwise)
    part("3. title --follow before the start", follower.waits)
    state = {"program": start_program(desktop, roamwise, "roamwise")}

    part("1. tray", tray, desktop, bus, state["program"])
    part("2. displays", displays, desktop, bus, roamwise, output)
    part("3. title --follow across a quit", follow, desktop, roamwise, follower, state)
    if "program" not in state or state["program"].poll() is not None:
        state["program"] = start_program(desktop, roamwise, "roamwise-restarted")

    part("4. menu", menu, desktop, roamwise)
    part("5. notification", live_demo, desktop, bus)
    # The screenshot wants the panel open, whatever part 4 found wrong with it.
    shown = menu_window(desktop)
    if shown:
        part("6. screenshot", shoot, desktop, shown[0][0])
        code, _, err = cli(desktop, roamwise, "menu")
        check(code == 0, f"roamwise menu (close): {code} {err}")
        wait_for(f"{MENU_TITLE!r} to leave sway's tree", lambda: not menu_window(desktop))
    else:
        parts.append("6. screenshot")
        failed.append("6. screenshot: no menu panel to show")

    program = state["program"]
    bus.call(BUS_NAME, PATH, IFACE, "Quit")
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after Quit")
    if failed:
        raise Failure(f"{len(failed)} of {len(parts)} parts failed:\n  " + "\n  ".join(failed)
                      + "\n(passed: " + "; ".join(notes) + ")")
    return notes


def run(roamwise):
    def out_of_time(*_):
        raise OutOfTime(f"the whole test took more than {WHOLE_TEST_SECONDS} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    signal.alarm(WHOLE_TEST_SECONDS)
    started = time.monotonic()
    desktop = Desktop()
    try:
        output = start_sway(desktop)
        desktop.start_bus()
        notes = body(desktop, roamwise, output)
    except (Exception, OutOfTime) as failure:  # any failure shows the logs before they go
        signal.alarm(0)
        if isinstance(failure, (Failure, OutOfTime)):
            print(f"FAIL: {failure}", file=sys.stderr)
        else:
            traceback.print_exc()
        desktop.dump_logs()
        return 1
    finally:
        signal.alarm(0)
        # waybar's module runs a follower of its own, which must not outlive the
        # test, whether or not waybar ends it.
        leftovers = descendants(desktop.waybar.pid) if hasattr(desktop, "waybar") else []
        desktop.close()
        for pid in leftovers:
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if roamwise.encode() in f.read():
                        os.kill(pid, signal.SIGKILL)
            except (OSError, ProcessLookupError):
                pass
    print("\n".join(notes))
    print(f"e2e sway: PASS in {time.monotonic() - started:.0f} s")
    return 0


def main():
    return run(os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
