#!/usr/bin/python3
"""The buttons of an emulated mouse as the program reads them through libinput,
where no X server says whether a button is down (Wayland): a remark waits while
one is held, so a drag is never interrupted.

usage: umockdev-wrapper test_devicebuttons.py DEVICEBUTTONS FSTATSHIM

devicebuttons reads the testbed's mouse as the program does and prints "held" and
"free" as it reads the button state:
1. The left button goes down (and the mouse moves, as in a drag): held. It comes
   up: free.
2. Left and right go down, the left comes up: still held (the right is down; the
   seat's count of a button is per button); the right comes up: free.
3. The seat is taken away while a button is down: free at once, whatever the
   other session does with the mouse; given back, the mouse is opened again.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True

from umockbed import Testbed, spin, udev_script  # noqa: E402

EV_SYN, EV_KEY, EV_REL = 0x0000, 0x0001, 0x0002
BTN_LEFT, BTN_RIGHT = 0x110, 0x111


class Failure(Exception):
    pass


def events(path, timeline):
    """An evemu recording: at each time (seconds after it is loaded) one report, a
    list of (type, code, value), then SYN."""
    lines = []
    for t, report in timeline:
        for kind, code, value in report:
            lines.append(f"E: {t:.6f} {kind:04x} {code:04x} {value}")
        lines.append(f"E: {t:.6f} 0000 0000 0000")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# One recording for the whole run (umockdev replays one at a time per device), its
# steps 0.6 s apart: each is waited for, and the state between is watched for a
# while shorter than the gap.
TIMELINE = [
    # 1: a drag with the left button.
    (0.1, [(EV_KEY, BTN_LEFT, 1)]), (0.12, [(EV_REL, 0, 5)]), (0.14, [(EV_REL, 0, 5)]),
    (0.7, [(EV_KEY, BTN_LEFT, 0)]),
    # 2: two buttons, let go one at a time.
    (1.3, [(EV_KEY, BTN_LEFT, 1)]), (1.4, [(EV_KEY, BTN_RIGHT, 1)]),
    (1.5, [(EV_KEY, BTN_LEFT, 0)]),
    (2.2, [(EV_KEY, BTN_RIGHT, 0)]),
    # 3: held when the seat goes.
    (2.8, [(EV_KEY, BTN_LEFT, 1)]),
]


class Probe:
    def __init__(self, argv, env):
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.text = b""
        self.lines = []
        self.seen = 0

    def read(self):
        try:
            self.text += os.read(self.process.stdout.fileno(), 65536)
        except BlockingIOError:
            return
        *done, self.text = self.text.split(b"\n")
        self.lines.extend(line.decode() for line in done)

    def expect(self, line, seconds=5):
        """Waits for line among those not yet taken; fails on any other state."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            spin(0.02)
            self.read()
            while self.seen < len(self.lines):
                got = self.lines[self.seen]
                self.seen += 1
                if got == line:
                    return
                if got in ("held", "free"):
                    raise Failure(f"said {got!r} while waiting for {line!r}: {self.lines}")
            if self.process.poll() is not None:
                raise Failure(f"devicebuttons ended ({self.process.returncode}): {self.lines}")
        raise Failure(f"no {line!r} within {seconds} s: {self.lines}")

    def quiet(self, seconds):
        """Nothing new about the buttons for seconds."""
        spin(seconds)
        self.read()
        said = [x for x in self.lines[self.seen:] if x in ("held", "free")]
        if said:
            raise Failure(f"said {said} where nothing changed: {self.lines}")

    def say(self, text):
        self.process.stdin.write(text.encode() + b"\n")
        self.process.stdin.flush()


def main():
    probe_path, shim = sys.argv[1:3]
    with tempfile.TemporaryDirectory(prefix="roamwise-buttons-") as folder:
        bed = Testbed(folder)
        bed.plug_mouse(9)
        env = dict(os.environ)
        env.update(bed.env(shim))
        probe = Probe(udev_script() + [probe_path, "/dev/input/event9"], env)
        try:
            probe.expect("open 1")
            path = os.path.join(folder, "buttons.events")
            events(path, TIMELINE)
            bed.bed.load_evemu_events("/dev/input/event9", path)
            probe.expect("held")
            probe.quiet(0.3)
            probe.expect("free")
            probe.expect("held")
            probe.quiet(0.5)
            probe.expect("free")
            probe.expect("held")
            probe.say("away")
            probe.expect("open 0")
            probe.expect("free")
            probe.say("back")
            probe.expect("open 1")
            probe.quiet(0.2)
        except Failure as e:
            print(f"FAIL: {e}")
            return 1
        finally:
            probe.process.kill()
            probe.process.wait()
    print("held while a button was down, free when none was and once the seat went")
    return 0


if __name__ == "__main__":
    sys.exit(main())
