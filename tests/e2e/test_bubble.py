#!/usr/bin/python3
"""End-to-end: the remark bubble beside the real pointer.

usage: test_bubble.py ROAMWISE XMOVE

On a private Xvfb with two RandR monitors and a compositor (for the bubble's
see-through window), with the program's remarks logged:
1. LiveDemo over D-Bus with the pointer still: a bubble window appears beside
   the pointer (capsule 10 px right of and 20 px below it) showing the remark,
   with no WM_TRANSIENT_FOR; a screenshot of it is kept; a click elsewhere
   sends it away.
2. With remarks switched off (ToggleLive) LiveDemo shows nothing.
3. Back on, seven quick strokes to and fro drawn through XTEST bring "Easy
   there!", and four circles "Will you ever calm down?": first with the core
   motion the server records (PointerSource "x11-record"), then again in a fresh
   home with the program forced onto XInput 2's raw motion (--pointer=x11-xi2).
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_chart import check, geometry
from xdesktop import BUS_NAME, run_test

WHOLE_TEST_SECONDS = 150
BUBBLE = "^Roamwise remark$"


def call(desktop, method):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                           "/app/roamwise/Roamwise", f"app.roamwise.Roamwise.{method}"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=20)
    check(done.returncode == 0, f"{method} failed: {done.stderr}")


def bubbles(desktop):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", BUBBLE],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    return done.stdout.split()


def wait_bubbles(desktop, count, seconds):
    deadline = time.monotonic() + seconds
    while len(bubbles(desktop)) != count:
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def remarks(log_path):
    with open(log_path, encoding="utf-8", errors="replace") as f:
        return [line.split("remark: ", 1)[1].strip() for line in f if "remark: " in line]


def pointer(desktop):
    out = desktop.run_tool(["xdotool", "getmouselocation", "--shell"])
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


def gestures(desktop, xmove, log_path, source):
    """Shaking, then circles, with the program reading the pointer through source;
    the last bubble is left up."""
    said = desktop.property("PointerSource")
    check(said == source, f"PointerSource is {said!r}, expected {source!r}")
    # Seven strokes of 320 px, each in well under the 0.4 s a quick one takes.
    desktop.run_tool([xmove, "path", *["300,700", "620,700"] * 4, "--step", "16",
                      "--interval-us", "2000"])
    check(wait_bubbles(desktop, 1, 10), f"{source}: no bubble after shaking")
    said = remarks(log_path)
    check(said[-1] == "Easy there!", f"{source}: after shaking: {said}")
    desktop.run_tool(["xdotool", "click", "1"])
    check(wait_bubbles(desktop, 0, 2), f"{source}: the bubble stayed after a click")
    # Four circles of radius 50 without a pause.
    desktop.run_tool([xmove, "rate", "120", "4", "--circle", "600,500,50", "--speed", "4"])
    check(wait_bubbles(desktop, 1, 10), f"{source}: no bubble after four circles")
    said = remarks(log_path)
    check(said[-1] == "Will you ever calm down?", f"{source}: after the circles: {said}")
    return f"{source}: shaking, then circles: {said[-2]!r}, {said[-1]!r}"


def run(desktop, roamwise, xmove):
    notes = []
    if shutil.which("xcompmgr"):
        with desktop.log("xcompmgr.log") as log:
            desktop.spawn(["xcompmgr"], env=desktop.tool_env(), stdout=log, stderr=log)
    env = desktop.program_env("bubble")
    env["QT_LOGGING_RULES"] = "roamwise.live.info=true"
    log_path = os.path.join(desktop.dir, "roamwise.log")
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([roamwise], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, 60)
    desktop.run_tool([xmove, "path", "300,300", "400,420"])

    # 1. The demonstration remark, once the pointer has been still a moment.
    call(desktop, "LiveDemo")
    check(wait_bubbles(desktop, 1, 10), "no bubble window after LiveDemo")
    (window,) = bubbles(desktop)
    # It bypasses the window manager and names no parent: Qt's hidden leader
    # window there is what window managers report as an invalid hint.
    hint = desktop.run_tool(["xprop", "-id", window, "WM_TRANSIENT_FOR"]).strip()
    check(hint.endswith("not found."), f"the bubble names a parent window: {hint}")
    said = remarks(log_path)
    check(len(said) == 1, f"one remark expected in the log, found {said}")
    time.sleep(0.4)  # fully popped in
    x, y, w, h = geometry(desktop, window)
    mx, my = pointer(desktop)
    # The capsule sits 34 in from the left and 30 down from the top of the window.
    check((x + 34, y + 30) == (mx + 10, my + 20),
          f"capsule at {(x + 34, y + 30)}, pointer at {(mx, my)}")
    shot = os.path.join(os.getcwd(), "bubble-demo.png")
    whole = shot + ".root.png"
    desktop.run_tool(["import", "-window", "root", whole])
    desktop.run_tool(["convert", whole, "-crop", f"{w + 40}x{h + 40}+{x - 20}+{y - 20}",
                      "+repage", shot])
    os.remove(whole)
    # Light text on the dark capsule.
    lit = float(desktop.run_tool(["convert", shot, "-crop", f"{w - 68}x{h - 78}+54+50",
                                  "+repage", "-threshold", "60%", "-format", "%[fx:mean]",
                                  "info:"]))
    check(lit > 0.02, f"no text in the capsule ({lit:.3f} of its pixels light)")
    notes.append(f"demo remark {said[0]!r} in a {w}x{h} window; light share {lit:.3f}; {shot}")

    # A click elsewhere sends it away at once, well before its 3 s are up.
    desktop.run_tool(["xdotool", "click", "1"])
    clicked = time.monotonic()
    check(wait_bubbles(desktop, 0, 2), "the bubble stayed after a click")
    notes.append(f"gone {time.monotonic() - clicked:.2f} s after the click")

    # 2. Remarks off: nothing, not even the demonstration.
    call(desktop, "ToggleLive")
    call(desktop, "LiveDemo")
    check(not wait_bubbles(desktop, 1, 3), "a bubble appeared with remarks off")
    check(len(remarks(log_path)) == 1, "a remark was shown with remarks off")

    # 3. The gestures, through either way of reading the pointer.
    call(desktop, "ToggleLive")
    notes.append(gestures(desktop, xmove, log_path, "x11-record"))
    program.send_signal(signal.SIGTERM)
    check(program.wait(timeout=30) == 0, "exit code after SIGTERM")

    # A fresh home: the spiral's remark comes once a day.
    env = desktop.program_env("bubble-xi2")
    env["QT_LOGGING_RULES"] = "roamwise.live.info=true"
    log_path = os.path.join(desktop.dir, "roamwise-xi2.log")
    with desktop.log("roamwise-xi2.log") as log:
        program = desktop.spawn([roamwise, "--pointer=x11-xi2"], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, 60)
    notes.append(gestures(desktop, xmove, log_path, "x11-xi2"))
    program.send_signal(signal.SIGTERM)
    check(program.wait(timeout=30) == 0, "exit code after SIGTERM")
    return notes


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    roamwise, xmove = (os.path.abspath(a) for a in sys.argv[1:])
    return run_test("e2e bubble", WHOLE_TEST_SECONDS, lambda d: run(d, roamwise, xmove))


if __name__ == "__main__":
    sys.exit(main())
