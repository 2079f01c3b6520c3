#!/usr/bin/python3
"""The real program reading an emulated mouse through libinput, on a real X server.

usage: umockdev-wrapper test_libinput.py ROAMWISE FSTATSHIM FAKELOGIND

These machines have no /dev/input, so the devices are umockdev's, in a testbed this
process owns (hence umockdev-wrapper): a mouse that replays recordings, and a
keyboard beside it. The program runs with --pointer=libinput in a private mount
namespace (udev's database of the testbed's devices lives on a private /run/udev),
on an Xvfb with two RandR monitors, with a flat acceleration profile, so every
device count is one logical pixel:

1. Once the program reads it, the mouse (event9) moves right 800 pixels from
   (100, 540), then left 1200: 900 back to the left edge, and 300 pushing against
   it. The metres are exactly the 1700 pixels travelled inside the left monitor,
   nothing for the push.
2. PointerSource says "libinput" and PointerProblem is empty.
3. The mouse is pulled out: the program lives on, PointerSource says "none" and
   PointerProblem says why; nothing is counted.
4. It is plugged in again (as event11, as a re-plugged device often is). Another
   session takes the seat (the logind stand-in's session turns inactive): the
   program lets go of the mouse, and PointerSource and PointerProblem say why. The
   seat comes back: the mouse is opened again and, moved right 300 pixels, exactly
   those pixels are added.
5. The keyboard is never opened, not even for a moment: the preloaded shim logs
   every input node the program opens, and those are the mouse's alone.
6. Without any pointer device the program keeps running, PointerSource says
   "none", and PointerProblem and one line on stderr say what is wrong.
"""

import json
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from umockbed import STEP, Testbed, spin, udev_script  # noqa: E402
from test_shell import logind_stand_in  # noqa: E402
from xdesktop import BUS_NAME, TWO_MONITORS, Failure, run_test, with_clock  # noqa: E402

# The left monitor: 960 pixels over 300 mm.
MM_PER_PX = 300 / 960
START = (100, 540)
RIGHT_STEPS, LEFT_STEPS, REPLUG_STEPS = 80, 120, 30
# Every step inside the left monitor counts; the push against its edge does not.
FIRST_M = (RIGHT_STEPS * STEP + (START[0] + RIGHT_STEPS * STEP)) * MM_PER_PX / 1000
REPLUG_M = REPLUG_STEPS * STEP * MM_PER_PX / 1000
TOLERANCE_M = 1e-6
READY_SECONDS = 60
def bus_property(desktop, name):
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                           "/app/roamwise/Roamwise", "org.freedesktop.DBus.Properties.Get",
                           "string:app.roamwise.Roamwise", f"string:{name}"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        raise Failure(f"{name}: {done.stderr.strip()}")
    value = done.stdout.split("variant", 1)[1].split(None, 1)[1].strip()
    return value.strip('"') if value.startswith('"') else float(value)


def saved_metres(env):
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json")) as f:
        days = json.load(f).get("metersByDay", {})
    return sum(days.values())


def wait_for_metres(desktop, metres, seconds=30):
    """Until TodayMeters reaches metres (within the tolerance), then a moment more
    for anything that should not come; returns what it says then."""
    deadline = time.monotonic() + seconds
    while bus_property(desktop, "TodayMeters") < metres - TOLERANCE_M:
        if time.monotonic() > deadline:
            break
        spin(0.2)
    spin(0.5)
    return bus_property(desktop, "TodayMeters")


def wait_for_source(desktop, program, source, seconds=10):
    deadline = time.monotonic() + seconds
    while bus_property(desktop, "PointerSource") != source:
        if program.poll() is not None or time.monotonic() > deadline:
            raise Failure(f"waiting for PointerSource {source!r}: exit code {program.poll()}, "
                          f"PointerSource {bus_property(desktop, 'PointerSource')!r}")
        spin(0.1)


def holds_mouse(pid):
    """Whether process pid has an emulated device open now: umockdev's stand-in for
    an event node is a pseudo-terminal (standard input, which may be one too, aside).
    In a root made with chroot the kernel names it by the path outside the root."""
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if int(fd) > 2 and "/dev/pts/" in os.readlink(f"/proc/{pid}/fd/{fd}"):
                return True
        except OSError:
            continue
    return False


def until(what, condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {seconds} s")
        spin(0.1)


def body(desktop, roamwise, shim, fakelogind):
    notes = []
    system_bus, ask, _ = logind_stand_in(desktop, fakelogind)
    bed = Testbed(desktop.dir)
    mouse = bed.plug_mouse(9)

    env = desktop.program_env("mouse")
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise"), exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"), "w") as f:
        json.dump({"pointerAccel": {"profile": "flat", "speed": 0}, "liveCursor": False}, f)
    desktop.run_tool(["xdotool", "mousemove", str(START[0]), str(START[1])])
    opened = os.path.join(desktop.dir, "opened.log")
    env = with_clock({**env, **bed.env(shim)})
    env["ROAMWISE_OPEN_LOG"] = opened
    env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus
    argv = udev_script() + [roamwise, "--pointer=libinput"]
    with desktop.log("roamwise-mouse.log") as log:
        program = desktop.spawn(argv, env=env, stdout=log, stderr=log)
    deadline = time.monotonic() + READY_SECONDS
    while desktop.title() is None:
        if program.poll() is not None or time.monotonic() > deadline:
            raise Failure(f"no title on the bus (exit code {program.poll()})")
        spin(0.1)

    # 1, 2: the travel, and the source.
    source = bus_property(desktop, "PointerSource")
    problem = bus_property(desktop, "PointerProblem")
    if source != "libinput" or problem:
        raise Failure(f"PointerSource {source!r}, PointerProblem {problem!r}")
    bed.move(9, [STEP] * RIGHT_STEPS + [-STEP] * LEFT_STEPS)
    metres = wait_for_metres(desktop, FIRST_M)
    if abs(metres - FIRST_M) > TOLERANCE_M:
        raise Failure(f"counted {metres:.6f} m, expected {FIRST_M:.6f} m")
    notes.append(f"mouse: {metres:.6f} m for 1700 px inside the left monitor and a 300 px push "
                 f"against its edge (expected {FIRST_M:.6f} m)")

    # 3: pulled out.
    bed.unplug(mouse)
    wait_for_source(desktop, program, "none")
    problem = bus_property(desktop, "PointerProblem")
    if "pointer device" not in problem:
        raise Failure(f"after the unplug: PointerProblem {problem!r}")
    notes.append(f"unplugged: alive, PointerSource none, {problem!r}")

    # 4: plugged in again, as another node.
    bed.announce(bed.plug_mouse(11), "add")
    wait_for_source(desktop, program, "libinput")

    # Another session takes the seat, then gives it back.
    until("the mouse to be open", lambda: holds_mouse(program.pid))
    if ask("deactivate") != "inactive":
        raise Failure("the logind stand-in did not take the seat away")
    until("the mouse to be let go with the seat", lambda: not holds_mouse(program.pid))
    wait_for_source(desktop, program, "none")
    problem = bus_property(desktop, "PointerProblem")
    if "Another session has the seat" not in problem:
        raise Failure(f"without the seat, PointerProblem says {problem!r}")
    if ask("activate") != "active":
        raise Failure("the logind stand-in did not give the seat back")
    wait_for_source(desktop, program, "libinput")
    until("the mouse to be opened again", lambda: holds_mouse(program.pid))
    notes.append("seat taken away: the mouse let go, PointerSource \"none\" and PointerProblem "
                 "say why; given back: opened again")

    bed.move(11, [STEP] * REPLUG_STEPS)
    total = FIRST_M + REPLUG_M
    metres = wait_for_metres(desktop, total)
    source = bus_property(desktop, "PointerSource")
    if source != "libinput" or abs(metres - total) > TOLERANCE_M:
        raise Failure(f"after the re-plug and the seat's return: PointerSource {source!r}, "
                      f"{metres:.6f} m, expected {total:.6f} m")
    os.kill(program.pid, signal.SIGTERM)
    program.wait(timeout=30)
    saved = saved_metres(env)
    if abs(saved - total) > TOLERANCE_M:
        raise Failure(f"saved {saved:.6f} m, expected {total:.6f} m")
    notes.append(f"re-plugged as event11: counting again, {saved:.6f} m saved")
    # libinput's own lines (a replayed recording's stamps make it say it lags behind)
    # come through the program's handler, and no more than one in the minute.
    with open(os.path.join(desktop.dir, "roamwise-mouse.log"), errors="replace") as f:
        said = [line for line in f if "event9" in line or "event11" in line]
    if len(said) > 1 or any(not line.startswith("roamwise: libinput: ") for line in said):
        raise Failure(f"libinput's log lines: {said}")
    notes.append(f"libinput's log lines: {len(said)}")

    # 5: every input node it opened, even for a moment.
    with open(opened) as f:
        nodes = {line.strip().rsplit("/", 1)[-1] for line in f if line.strip()}
    if nodes != {"event9", "event11"}:
        raise Failure(f"opened input nodes {sorted(nodes)}, expected only the mouse's")
    notes.append(f"opened: {sorted(nodes)}; the keyboard (event10) never")

    # 6: no pointer device at all.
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
    roamwise, shim, fakelogind = sys.argv[1:4]
    if os.geteuid() != 0:
        print("SKIP: umockdev's testbed needs a private mount namespace (root)")
        return 77
    return run_test("libinput", 150, lambda desktop: body(desktop, roamwise, shim, fakelogind),
                    monitors=TWO_MONITORS)


if __name__ == "__main__":
    sys.exit(main())
