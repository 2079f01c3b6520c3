#!/usr/bin/python3
"""The real program counting KWin's own cursor, in a nested kwin_wayland on the
test's Xvfb, on a private session bus.

usage: test_kwin.py ROAMWISE XMOVE

The pointer is moved on Xvfb through XTEST (xmove) over KWin's window, which
KWin takes as its own pointer's motion; the program never reads a device.

1. As KWin's Wayland client, with --pointer=auto in a Wayland session, the
   program says "kwin" (PointerSource, stderr) and books a path's worth at its
   own metres per pixel of KWin's output, within 0.05 %. Once it quits, KWin
   holds no script of ours.
2. KWin restarted under the program: a Wayland client goes with the compositor
   it was drawn on, so here the program draws on Qt's offscreen platform (still
   a Wayland session to it) and keeps running. It counts a path, KWin is killed
   and started again on the same socket, the script comes back by itself, and a
   second path counts once: the sum is both paths' worth, the cursor's jump to
   where the new KWin puts it nothing.

Exits 77 (skipped) only where kwin_wayland is not installed.
"""

import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import Failure, check, run_test, wait_for  # noqa: E402

ROAMWISE, XMOVE = sys.argv[1:3]
WIDTH, HEIGHT = 1000, 700
SOCKET = "wayland-roamwise-kwin"
TOLERANCE = 0.0005
PLUGIN = "roamwise-pointer-feed"
# Inside both KWin's output and the offscreen platform's 800x600 screen.
PATH_A = [(100, 100), (700, 100), (700, 500), (150, 450), (400, 120)]
PATH_B = [(600, 550), (120, 300), (650, 200), (300, 580)]
MONITOR = [("KWIN", (0, 0, 1280, 800), 340, 212)]


def kwin_binary():
    """A plain copy of kwin_wayland: the installed one carries a file capability
    this kind of sandbox refuses to grant. The copy's name must still end in
    kwin_wayland."""
    found = shutil.which("kwin_wayland")
    if not found:
        return None
    return found


def bus(desktop, *args):
    return subprocess.run(["dbus-send", "--session", "--print-reply", *args],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)


def start_kwin(desktop, binary):
    env = desktop.tool_env()
    env["XDG_RUNTIME_DIR"] = desktop.kwin_runtime
    env["HOME"] = os.path.join(desktop.dir, "kwin-home")
    os.makedirs(env["HOME"], exist_ok=True)
    with desktop.log("kwin.log") as log:
        kwin = desktop.spawn([binary, "--no-lockscreen", "--x11-display", env["DISPLAY"],
                              "--width", str(WIDTH), "--height", str(HEIGHT), "--socket", SOCKET],
                             env=env, stdout=log, stderr=log)
    wait_for("KWin's scripting on the bus", lambda: kwin.poll() is None and bus(
        desktop, "--dest=org.kde.KWin", "/Scripting",
        "org.kde.kwin.Scripting.isScriptLoaded", f"string:{PLUGIN}").returncode == 0, 60)
    return kwin


def script_loaded(desktop):
    done = bus(desktop, "--dest=org.kde.KWin", "/Scripting",
               "org.kde.kwin.Scripting.isScriptLoaded", f"string:{PLUGIN}")
    check(done.returncode == 0, f"isScriptLoaded: {done.stderr}")
    return "boolean true" in done.stdout


def start_roamwise(desktop, platform):
    env = desktop.program_env()
    env.update({"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY":
                os.path.join(desktop.kwin_runtime, SOCKET), "QT_QPA_PLATFORM": platform})
    env.pop("DISPLAY", None)
    desktop.roamwise_log = os.path.join(desktop.dir, f"roamwise-{platform}.log")
    with desktop.log(f"roamwise-{platform}.log") as log:
        program = desktop.spawn([ROAMWISE], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, 60)
    wait_for("PointerSource kwin", lambda: desktop.property("PointerSource") == "kwin", 30)
    return program


def booked(desktop):
    """Metres of the day as the program has them after a nudge of one pixel a
    second after the last movement, which books what was pending."""
    time.sleep(1.1)
    x, y = desktop.at
    desktop.run_tool([XMOVE, "path", f"{x},{y}", f"{x + 1},{y}", "--step", "1"])
    desktop.at = (x + 1, y)
    desktop.nudges += 1
    time.sleep(0.5)
    return float(desktop.property("TodayMeters"))


def drive(desktop, corners):
    """Goes to the first corner (a jump as KWin sees it: nothing booked), waits,
    then along the path; returns its length in pixels."""
    x, y = corners[0]
    desktop.run_tool([XMOVE, "path", f"{x},{y}"])
    desktop.at = (x, y)
    time.sleep(0.5)
    before = booked(desktop)
    out = desktop.run_tool([XMOVE, "path", *[f"{x + 1},{y}" if i == 0 else f"{cx},{cy}"
                                              for i, (cx, cy) in enumerate(corners)],
                            "--step", "5", "--interval-us", "2000"])
    desktop.at = corners[-1]
    length = float(next(line.split()[1] for line in out.splitlines()
                        if line.startswith("length ")))
    return before, length


def body(desktop):
    started = time.monotonic()
    binary = kwin_binary()
    plain = os.path.join(desktop.dir, "kwin_wayland")
    shutil.copy(binary, plain)
    desktop.kwin_runtime = os.path.join(desktop.dir, "kwin-runtime")
    os.makedirs(desktop.kwin_runtime, mode=0o700)
    desktop.nudges = 0
    kwin = start_kwin(desktop, plain)
    notes = []

    # 1. A Wayland client of KWin.
    program = start_roamwise(desktop, "wayland")
    mpp = desktop.metres_per_pixel()
    before, length = drive(desktop, PATH_A)
    after = booked(desktop)
    # The path from the nudge beside its first corner, and the nudge after it.
    expected = (length + 1) * mpp
    got = after - before
    check(abs(got - expected) <= TOLERANCE * expected,
          f"Wayland client: {got:.6f} m booked for {expected:.6f} m")
    notes.append(f"Wayland client: {got:.6f} m booked, path worth {expected:.6f} m "
                 f"({(got / expected - 1) * 1e6:+.0f} ppm)")
    with open(desktop.roamwise_log, encoding="utf-8", errors="replace") as f:
        check("counting KWin's own cursor" in f.read(), "stderr does not say it counts KWin")
    check(script_loaded(desktop), "the script is not in KWin while the program runs")
    program.terminate()
    program.wait(timeout=30)
    check(not script_loaded(desktop), "the script stayed in KWin after the program quit")

    # 2. KWin restarting under a program that keeps running.
    program = start_roamwise(desktop, "offscreen")
    mpp = desktop.metres_per_pixel()
    start, first = drive(desktop, PATH_A)
    mid = booked(desktop)
    kwin.terminate()
    kwin.wait(timeout=30)
    wait_for("PointerSource none without KWin",
             lambda: desktop.property("PointerSource") != "kwin", 20)
    kwin = start_kwin(desktop, plain)
    wait_for("the script back in the new KWin", lambda: script_loaded(desktop), 30)
    wait_for("PointerSource kwin again", lambda: desktop.property("PointerSource") == "kwin", 30)
    resumed, second = drive(desktop, PATH_B)
    end = booked(desktop)
    # Each path counts once, with the nudge after it; what lies between (the new
    # KWin's cursor going to the second path's start) is a step of its own.
    for what, got, worth in (("before KWin's restart", mid - start, first + 1),
                             ("after KWin's restart", end - resumed, second + 1)):
        check(abs(got - worth * mpp) <= TOLERANCE * worth * mpp,
              f"{what}: {got:.6f} m booked for {worth * mpp:.6f} m")
        notes.append(f"{what}: {got:.6f} m booked, path worth {worth * mpp:.6f} m "
                     f"({(got / (worth * mpp) - 1) * 1e6:+.0f} ppm)")
    with open(desktop.roamwise_log, encoding="utf-8", errors="replace") as f:
        log = f.read()
    check("KWin's cursor is no longer sent" in log, f"no word of KWin going:\n{log}")
    check(log.count("counting KWin's own cursor") == 2, f"no word of KWin coming back:\n{log}")
    notes.append(f"run time {time.monotonic() - started:.1f} s")
    return notes


if __name__ == "__main__":
    if not kwin_binary():
        print("kwin_wayland is not installed: skipped")
        sys.exit(77)
    sys.exit(run_test("e2e_kwin", 240, body, monitors=MONITOR))
