#!/usr/bin/python3
"""The real program reading an emulated mouse through libinput with sway's own
settings for it, as sway's IPC says them: a stand-in for sway's socket (the i3-ipc
framing, GET_INPUTS and the "input" events) at SWAYSOCK, on an Xvfb with two RandR
monitors.

usage: umockdev-wrapper test_swayinputs.py ROAMWISE FSTATSHIM

The emulated mouse ("Test Mouse", 1234:5678) is sway's "4660:22136:Test_Mouse".
Each step below plugs the mouse in afresh (umockdev replays one recording per
device), changes its settings by an "input" event, as sway sends one when its
configuration changes, and moves it 400 device units to the right or left:
1. accel_profile flat, accel_speed 0.5: 600 pixels, at the left monitor's size;
2. flat, -0.5: 200 pixels back;
3. send_events disabled: nothing;
4. enabled again, scroll_method on_button_down with the middle button held: the
   movement scrolls, nothing;
5. released, scroll_method none: 400 pixels again, at flat 0.
No key of GNOME or KDE is read in a session sway runs. Where sway's own cursor
cannot read an emulated device (this machine's sway runs headless, with no seat
of devices), what the settings mean is what the program's own libinput makes of
them, which is what sway's libinput would make.
"""

import json
import os
import socket
import struct
import sys
import threading
import time

sys.dont_write_bytecode = True

from umockbed import STEP, Testbed, spin, udev_script  # noqa: E402
from test_libinput import holds_mouse, until  # noqa: E402
from xdesktop import TWO_MONITORS, Failure, check, run_test, with_clock  # noqa: E402

MM_PER_PX = 300 / 960  # the left monitor
START = (100, 540)
STEPS = 40  # of STEP device units each
IDENTIFIER = "4660:22136:Test_Mouse"
MAGIC = b"i3-ipc"
SUBSCRIBE, GET_INPUTS, INPUT_EVENT = 2, 100, 0x80000000 | 21
BTN_MIDDLE = 274
TOLERANCE = 1e-6


def inputs(profile="flat", speed=0.0, events="enabled", scroll="none"):
    """sway's GET_INPUTS answer: a keyboard beside the mouse, as sway lists both."""
    return [
        {"identifier": "1:1:AT_Translated_Set_2_keyboard", "name": "AT Translated Set 2 keyboard",
         "vendor": 1, "product": 1, "type": "keyboard",
         "libinput": {"send_events": "enabled"}},
        {"identifier": IDENTIFIER, "name": "Test Mouse", "vendor": 4660, "product": 22136,
         "type": "pointer",
         "libinput": {"send_events": events, "accel_profile": profile, "accel_speed": speed,
                      "natural_scroll": "disabled", "left_handed": "disabled",
                      "middle_emulation": "disabled", "scroll_method": scroll,
                      "scroll_button": BTN_MIDDLE}},
    ]


class StandInSway:
    """Answers GET_INPUTS with the settings of the moment, acknowledges SUBSCRIBE,
    and sends every subscriber an "input" event when the settings change."""

    def __init__(self, path):
        self.path = path
        self.settings = inputs()
        self.asked = 0
        self.subscribers = []
        self.lock = threading.Lock()
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(8)
        threading.Thread(target=self.accept, daemon=True).start()

    @staticmethod
    def frame(kind, payload):
        body = json.dumps(payload).encode()
        return MAGIC + struct.pack("<II", len(body), kind) + body

    def accept(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def serve(self, client):
        data = b""
        try:
            while True:
                chunk = client.recv(4096)
                if not chunk:
                    return
                data += chunk
                while len(data) >= 14:
                    length, kind = struct.unpack("<II", data[6:14])
                    if data[:6] != MAGIC or len(data) < 14 + length:
                        break
                    data = data[14 + length:]
                    with self.lock:
                        if kind == SUBSCRIBE:
                            client.sendall(self.frame(SUBSCRIBE, {"success": True}))
                            self.subscribers.append(client)
                        elif kind == GET_INPUTS:
                            self.asked += 1
                            client.sendall(self.frame(GET_INPUTS, self.settings))
        except OSError:
            return

    def change(self, **settings):
        with self.lock:
            self.settings = inputs(**settings)
            for client in self.subscribers:
                try:
                    client.sendall(self.frame(INPUT_EVENT, {"change": "libinput_config",
                                                            "input": self.settings[1]}))
                except OSError:
                    pass
            asked = self.asked
        return asked


def bus_metres(desktop):
    return float(desktop.property("TodayMeters") or 0)


def settle(desktop, seconds=1.5):
    """TodayMeters once it has stopped changing for a while (a booking is at most a
    second behind a movement)."""
    last = bus_metres(desktop)
    deadline = time.monotonic() + 30
    while True:
        spin(seconds)
        now = bus_metres(desktop)
        if now == last or time.monotonic() > deadline:
            return now
        last = now


def body(desktop, roamwise, shim):
    bed = Testbed(desktop.dir)
    mouse = [9, bed.plug_mouse(9)]
    sway = StandInSway(os.path.join(desktop.dir, "sway-ipc.sock"))

    env = desktop.program_env("sway")
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise"), exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json"), "w") as f:
        json.dump({"liveCursor": False}, f)
    desktop.run_tool(["xdotool", "mousemove", str(START[0]), str(START[1])])
    env = with_clock({**env, **bed.env(shim)})
    env.update({"SWAYSOCK": sway.path, "XDG_CURRENT_DESKTOP": "sway"})
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn(udev_script() + [roamwise, "--pointer=libinput"], env=env,
                                stdout=log, stderr=log)
    deadline = time.monotonic() + 60
    while desktop.property("PointerSource") != "libinput":
        if program.poll() is not None or time.monotonic() > deadline:
            raise Failure(f"not counting from the mouse (exit code {program.poll()})")
        spin(0.1)
    notes = []

    def step(what, settings, steps, expected_px, press=False):
        if notes:
            bed.unplug(mouse[1])
            until("the last mouse to be let go", lambda: not holds_mouse(program.pid))
            mouse[0] = 11 if mouse[0] == 9 else mouse[0] + 1
            mouse[1] = bed.plug_mouse(mouse[0])
            bed.announce(mouse[1], "add")
        asked = sway.change(**settings)
        deadline = time.monotonic() + 10
        while sway.asked <= asked:
            check(time.monotonic() < deadline, f"{what}: sway was not asked again")
            spin(0.1)
        # Switched off, libinput lets go of the device itself.
        off = settings.get("events") == "disabled"
        until(f"{what}: the mouse to be {'let go' if off else 'open'}",
              lambda: holds_mouse(program.pid) != off)
        spin(0.5)
        before = settle(desktop)
        if press:
            move_pressed(bed, mouse[0], steps)
        else:
            bed.move(mouse[0], steps)
        spin(len(steps) * 0.008 + 0.3)
        got = settle(desktop) - before
        want = expected_px * MM_PER_PX / 1000
        check(abs(got - want) <= TOLERANCE + 1e-6 * want,
              f"{what}: {got:.6f} m counted, expected {want:.6f} m ({expected_px} px)")
        notes.append(f"{what}: {got:.6f} m ({expected_px} px)")

    step("flat +0.5", {"speed": 0.5}, [STEP] * STEPS, 1.5 * STEP * STEPS)
    step("flat -0.5", {"speed": -0.5}, [-STEP] * STEPS, 0.5 * STEP * STEPS)
    step("switched off", {"events": "disabled"}, [STEP] * STEPS, 0)
    step("scroll button held", {"scroll": "on_button_down"}, [STEP] * STEPS, 0, press=True)
    step("flat 0", {}, [STEP] * STEPS, STEP * STEPS)
    program.terminate()
    program.wait(timeout=30)
    return notes


def move_pressed(bed, number, steps, interval=0.008, lead=0.05, hold=0.3):
    """The mouse's middle button pressed, held a while (past libinput's wait to
    tell a click from a scroll), then moved by each of steps, then released."""
    lines = [f"E: {lead:.6f} 0001 {BTN_MIDDLE:04x} 0001", f"E: {lead:.6f} 0000 0000 0000"]
    t = lead + hold
    for dx in steps:
        lines += [f"E: {t:.6f} 0002 0000 {dx}", f"E: {t:.6f} 0000 0000 0000"]
        t += interval
    lines += [f"E: {t:.6f} 0001 {BTN_MIDDLE:04x} 0000", f"E: {t:.6f} 0000 0000 0000"]
    path = os.path.join(bed.folder, f"pressed-{time.monotonic_ns()}.events")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    bed.bed.load_evemu_events(f"/dev/input/event{number}", path)


def main():
    roamwise, shim = sys.argv[1:3]
    if os.geteuid() != 0:
        print("SKIP: umockdev's testbed needs a private mount namespace (root)")
        return 77
    return run_test("sway's settings", 120, lambda desktop: body(desktop, roamwise, shim),
                    monitors=TWO_MONITORS)


if __name__ == "__main__":
    sys.exit(main())
