"""umockdev's emulated input devices, in a testbed this process owns: for tests and
benchmarks that read a mouse through libinput on machines without /dev/input.
The process must run under umockdev's preload (umockdev-wrapper); importing this
module keeps that preload from the programs it starts, which get only what env()
gives them."""

import os
import time

# The preload is this process's own.
os.environ.pop("LD_PRELOAD", None)

import gi  # noqa: E402

gi.require_version("UMockdev", "1.0")
from gi.repository import GLib, UMockdev  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libinput")
STEP = 10
# Each device of the testbed: node number and udev database entry.
MOUSE_DB = "I:1000000\nE:ID_INPUT=1\nE:ID_INPUT_MOUSE=1\nG:seat\nQ:seat\n"
KEYBOARD_DB = "I:1000000\nE:ID_INPUT=1\nE:ID_INPUT_KEY=1\nE:ID_INPUT_KEYBOARD=1\nG:seat\nQ:seat\n"
# The keyboard is event10 (13:74); a mouse may be plugged in as any other of event9
# to event31.
UDEV_DB = {minor: KEYBOARD_DB if minor == 74 else MOUSE_DB for minor in range(73, 96)}


def recording(path, steps, interval, lead):
    """An evemu recording: a report of dx for each of steps, interval seconds apart,
    the first lead seconds after it is loaded."""
    lines = []
    t = lead
    for dx in steps:
        lines.append(f"E: {t:.6f} 0002 0000 {dx}")
        lines.append(f"E: {t:.6f} 0000 0000 0000")
        t += interval
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


class Testbed:
    """umockdev's emulated devices; plugging a mouse in as eventN (13:64+N)."""

    def __init__(self, folder):
        self.bed = UMockdev.Testbed.new()
        self.folder = folder
        # umockdev 0.18 and later (Debian 13) read udev's database from the testbed's
        # own run/udev/data; 0.17 (Debian 12) reads the real one (see udev_script()).
        data = os.path.join(self.bed.get_root_dir(), "run", "udev", "data")
        os.makedirs(data, exist_ok=True)
        for minor, entry in UDEV_DB.items():
            with open(os.path.join(data, f"c13:{minor}"), "w") as f:
                f.write(entry)
        self.devnum_file = os.path.join(folder, "mouse-devnum")
        with open(os.path.join(HERE, "keyboard.umockdev")) as f:
            self.bed.add_from_string(f.read())

    def plug_mouse(self, number):
        """Adds mouse eventN, lying still; returns its sysfs path."""
        def renamed(text):
            return (text.replace("event9", f"event{number}").replace("input9", f"input{number}")
                    .replace("MINOR=73", f"MINOR={64 + number}")
                    .replace("dev=13:73", f"dev=13:{64 + number}"))
        with open(os.path.join(HERE, "mouse.umockdev")) as f:
            self.bed.add_from_string(renamed(f.read()))
        ioctl = os.path.join(self.folder, f"mouse{number}.ioctl")
        with open(os.path.join(HERE, "mouse.ioctl")) as f, open(ioctl, "w") as out:
            out.write(renamed(f.read()))
        with open(self.devnum_file, "w") as f:
            f.write(f"13:{64 + number}\n")
        self.bed.load_ioctl(f"/dev/input/event{number}", ioctl)
        return f"/sys/devices/virtual/input/input{number}/event{number}"

    def move(self, number, steps, interval=0.008, lead=0.05):
        """Mouse eventN moves by each of steps (dx), interval seconds apart, from lead
        seconds on. Only once the program has opened the device: libinput throws away
        whatever a device queued before it opened it, so the moves of a mouse that
        starts moving before a slow start would be lost."""
        events = os.path.join(self.folder, f"mouse{number}-{time.monotonic_ns()}.events")
        recording(events, steps, interval, lead)
        self.bed.load_evemu_events(f"/dev/input/event{number}", events)

    def env(self, shim):
        """What a program needs to see the testbed's devices: the preload (the shim
        first) and where the testbed is."""
        return {
            "UMOCKDEV_DIR": self.bed.get_root_dir(),
            "LD_PRELOAD": f"{shim} libumockdev-preload.so.0",
            "ROAMWISE_MOUSE_DEVNUM_FILE": self.devnum_file,
            # The sanitizers' runtime cannot come first among preloaded libraries here.
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0",
        }

    def announce(self, syspath, action):
        self.bed.uevent(syspath, action)

    def unplug(self, syspath):
        self.bed.uevent(syspath, "remove")
        self.bed.remove_device(syspath)


def spin(seconds):
    """Waits, running the testbed's part of the emulation (GLib's main context)."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)




def udev_script():
    """The start of a command line that runs a program in a private mount namespace
    with udev's database entries for the testbed's devices on a private /run/udev
    (umockdev 0.17 does not redirect that folder)."""
    script = ("mount -t tmpfs tmpfs /run/udev 2>/dev/null || "
              "{ mkdir -p /run/udev && mount -t tmpfs tmpfs /run/udev; }; "
              "mkdir -p /run/udev/data; "
              + "".join(f"printf '{entry}' > /run/udev/data/c13:{minor}; "
                        for minor, entry in UDEV_DB.items())
              + 'exec "$@"')
    return ["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh"]
