#!/usr/bin/python3
"""The real program reading an emulated mouse through libinput, on a real X server.

usage: test_libinput.py ROAMWISE FSTATSHIM

These machines have no /dev/input, so the devices are umockdev's: a mouse
(event9) that replays a recording, and a keyboard (event10) beside it. The
program runs with --pointer=libinput in a private mount namespace (umockdev needs
its own /run/udev there), on an Xvfb with two RandR monitors, with a flat
acceleration profile, so every device count is one logical pixel:

1. The recording moves right 800 pixels from (100, 540), then left 1200: 900 back
   to the left edge, and 300 pushing against it. The metres booked are exactly
   the 1700 pixels travelled inside the left monitor, nothing for the push.
2. The keyboard is never opened, not even for a moment: the preloaded shim logs
   every input node the program opens, and that is the mouse alone.
3. PointerSource says "libinput" and PointerProblem is empty.
4. Without any pointer device the program keeps running, PointerSource says
   "none", and PointerProblem and one line on stderr say what is wrong.
"""

import json
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import BUS_NAME, TWO_MONITORS, Failure, run_test

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libinput")
# The left monitor: 960 pixels over 300 mm.
MM_PER_PX = 300 / 960
START = (100, 540)
RIGHT_STEPS, LEFT_STEPS, STEP = 80, 120, 10
# Every step inside the left monitor counts; the push against its edge does not.
EXPECTED_M = (RIGHT_STEPS * STEP + (START[0] + RIGHT_STEPS * STEP)) * MM_PER_PX / 1000
TOLERANCE_M = 1e-6
READY_SECONDS = 60


def recording(path):
    """An evemu recording: 8 ms apart, RIGHT_STEPS reports of +STEP, then LEFT_STEPS of -STEP."""
    lines = ["E: 0.000000 0000 0000 0000"]
    t = 1.0  # the program is listening by then
    for dx in [STEP] * RIGHT_STEPS + [-STEP] * LEFT_STEPS:
        lines.append(f"E: {t:.6f} 0002 0000 {dx}")
        lines.append(f"E: {t:.6f} 0000 0000 0000")
        t += 0.008
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def bus_property(desktop, name):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                           "/app/roamwise/Roamwise", "org.freedesktop.DBus.Properties.Get",
                           "string:app.roamwise.Roamwise", f"string:{name}"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        raise Failure(f"{name}: {done.stderr.strip()}")
    value = done.stdout.split("variant", 1)[1].split(None, 1)[1].strip()
    return value.strip('"') if value.startswith('"') else float(value)


def bus_pid(desktop):
    out = desktop.run_tool(["dbus-send", "--session", "--print-reply",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.GetConnectionUnixProcessID",
                            f"string:{BUS_NAME}"])
    return int(out.split("uint32")[1].split()[0])


def open_files(pid):
    names = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            names.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return names


def saved_metres(env):
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json")) as f:
        days = json.load(f).get("metersByDay", {})
    return sum(days.values())


def body(desktop, roamwise, shim):
    notes = []

    # 1-3: the emulated mouse, with the keyboard beside it.
    env = desktop.program_env("mouse")
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise"), exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"), "w") as f:
        json.dump({"pointerAccel": {"profile": "flat", "speed": 0}, "liveCursor": False}, f)
    events = os.path.join(desktop.dir, "mouse.events")
    recording(events)
    desktop.run_tool(["xdotool", "mousemove", str(START[0]), str(START[1])])
    udev_db = (
        "mount -t tmpfs tmpfs /run/udev 2>/dev/null || "
        "{ mkdir -p /run/udev && mount -t tmpfs tmpfs /run/udev; }; "
        "mkdir -p /run/udev/data; "
        "printf 'I:1000000\\nE:ID_INPUT=1\\nE:ID_INPUT_MOUSE=1\\nG:seat\\nQ:seat\\n' "
        "> /run/udev/data/c13:73; "
        "printf 'I:1000000\\nE:ID_INPUT=1\\nE:ID_INPUT_KEY=1\\nE:ID_INPUT_KEYBOARD=1\\n"
        "G:seat\\nQ:seat\\n' > /run/udev/data/c13:74; "
        'exec "$@"')
    opened = os.path.join(desktop.dir, "opened.log")
    env["ROAMWISE_OPEN_LOG"] = opened
    # The sanitizers' runtime cannot come first among preloaded libraries here.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    argv = ["unshare", "-m", "--propagation", "private", "sh", "-c", udev_db, "sh",
            "umockdev-run",
            "-d", os.path.join(HERE, "mouse.umockdev"),
            "-d", os.path.join(HERE, "keyboard.umockdev"),
            "-i", "/dev/input/event9=" + os.path.join(HERE, "mouse.ioctl"),
            "-e", "/dev/input/event9=" + events, "--",
            "env", f"LD_PRELOAD={shim} libumockdev-preload.so.0",
            roamwise, "--pointer=libinput"]
    with desktop.log("roamwise-mouse.log") as log:
        program = desktop.spawn(argv, env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    pid = bus_pid(desktop)
    files = open_files(pid)
    # umockdev stands a pseudo-terminal in for the emulated mouse; a node without
    # recorded events, like the keyboard, opens as its file in the testbed.
    if not any(name.startswith("/dev/pts/") for name in files):
        raise Failure(f"the mouse is not open: {files}")
    if any("event10" in name for name in files):
        raise Failure(f"the keyboard was opened: {files}")
    source = bus_property(desktop, "PointerSource")
    problem = bus_property(desktop, "PointerProblem")
    if source != "libinput" or problem:
        raise Failure(f"PointerSource {source!r}, PointerProblem {problem!r}")
    # The recording lasts 1 s + 200 x 8 ms; the travel is booked by then.
    deadline = time.monotonic() + 30
    while bus_property(desktop, "TodayMeters") < EXPECTED_M - TOLERANCE_M:
        if time.monotonic() > deadline:
            break
        time.sleep(0.2)
    time.sleep(0.5)
    if any("event10" in name for name in open_files(pid)):
        raise Failure("the keyboard was opened while the mouse moved")
    os.kill(pid, signal.SIGTERM)
    program.wait(timeout=30)
    # Every input node it opened, even for a moment.
    with open(opened) as f:
        nodes = {line.strip().rsplit("/", 1)[-1] for line in f if line.strip()}
    if nodes != {"event9"}:
        raise Failure(f"opened input nodes {sorted(nodes)}, expected only the mouse (event9)")
    metres = saved_metres(env)
    if abs(metres - EXPECTED_M) > TOLERANCE_M:
        raise Failure(f"saved {metres:.6f} m, expected {EXPECTED_M:.6f} m")
    notes.append(f"mouse: {metres:.6f} m saved for 1700 px inside the left monitor and a "
                 f"300 px push against its edge (expected {EXPECTED_M:.6f} m); keyboard never "
                 f"opened")

    # 4: no pointer device at all.
    env = desktop.program_env("nodevice")
    with desktop.log("roamwise-nodevice.log") as log:
        program = desktop.spawn([roamwise, "--pointer=libinput"], env=env, stdout=log,
                                stderr=subprocess.PIPE)
    desktop.wait_until_counting(program, READY_SECONDS)
    source = bus_property(desktop, "PointerSource")
    problem = bus_property(desktop, "PointerProblem")
    if source != "none" or "pointer device" not in problem:
        raise Failure(f"without devices: PointerSource {source!r}, PointerProblem {problem!r}")
    program.terminate()
    _, err = program.communicate(timeout=30)
    err = err.decode(errors="replace")
    if program.returncode != 0 or "pointer device" not in err:
        raise Failure(f"without devices: exit {program.returncode}, stderr {err!r}")
    notes.append(f"no device: PointerSource none, {problem!r}")
    return notes


def main():
    roamwise, shim = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("SKIP: umockdev's testbed needs a private mount namespace (root)")
        return 77
    return run_test("libinput", 150, lambda desktop: body(desktop, roamwise, shim),
                    monitors=TWO_MONITORS)


if __name__ == "__main__":
    sys.exit(main())
