"""A private desktop for one test or benchmark: Xvfb with RandR monitors and a
session bus, and the processes started on it, all stopped again by close().
Python standard library only."""

import datetime
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import traceback

# Name, frame (x, y, width, height) in pixels, width and height in millimetres.
TWO_MONITORS = [
    ("LEFT", (0, 0, 960, 1080), 300, 340),
    ("RIGHT", (960, 0, 960, 1080), 250, 280),
]
BUS_NAME = "app.roamwise.Roamwise"
# The private buses read no service folders of the machine, so that nothing installed
# here (a notification server, a tray) is started by activation behind a test's back.
BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fakes",
                          "session-bus.conf")


# The moment the program's clock shows as a test starts, so that no test depends on
# the day it runs: ROAMWISE_TEST_NOW (ISO 8601, local time in TZ unless it carries
# an offset; the calendar sweep sets it), else an ordinary Wednesday afternoon. The
# clock runs on from there, at the same offset for the program, every command and
# the test itself.
DEFAULT_NOW = "2026-11-18T14:00:00"


class TestClock:
    """Wall time as the program sees it: the real clock moved by one fixed offset.
    The program and its commands run under libfaketime at that offset; their
    monotonic clocks (activity timing, timers) are left alone."""

    def __init__(self, moment=None):
        moment = moment or os.environ.get("ROAMWISE_TEST_NOW") or DEFAULT_NOW
        start = datetime.datetime.fromisoformat(moment)
        if start.tzinfo is None:
            start = start.astimezone()  # local, in this process's TZ
        self.offset = start.timestamp() - time.time()

    def time(self):
        """Seconds since 1970, as time.time() would say at the program's moment."""
        return time.time() + self.offset

    def now(self):
        """The local date and time (naive, in TZ)."""
        return datetime.datetime.fromtimestamp(self.time())

    def today(self):
        """The local calendar day, as a date."""
        return self.now().date()

    def day(self, days_from_today=0):
        """The key ("yyyy-MM-dd") of today, or of a day that many days away."""
        return (self.today() + datetime.timedelta(days=days_from_today)).isoformat()

    def env(self):
        """What a process needs to run at this clock."""
        return {"LD_PRELOAD": libfaketime(), "FAKETIME": f"{self.offset:+.3f}",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                # The sanitizers' runtime is then not the first library loaded.
                "ASAN_OPTIONS": ":".join(
                    filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))}


def libfaketime():
    for folder in ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
                   "/usr/lib/faketime"):
        path = os.path.join(folder, "libfaketime.so.1")
        if os.path.exists(path):
            return path
    raise Failure("libfaketime is missing (apt install faketime)")


CLOCK = TestClock()


def with_clock(env, clock=CLOCK):
    """env with the program's clock set to clock; a preload already there (the
    emulated devices') is kept after it."""
    env = dict(env)
    ours = clock.env()
    if env.get("LD_PRELOAD"):
        ours["LD_PRELOAD"] += " " + env["LD_PRELOAD"]
    env.update(ours)
    return env


class Failure(Exception):
    pass


def check(condition, message):
    """Fails the test with message unless condition holds."""
    if not condition:
        raise Failure(message)


def wait_for(what, condition, seconds=15, pause=time.sleep):
    """The first true value of condition(), looked for every tenth of a second for
    up to seconds; fails naming what. A test that owns emulated devices passes a
    pause that runs their part meanwhile."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        check(time.monotonic() < deadline, f"{what}: not within {seconds} s")
        pause(0.1)


class Desktop:
    def __init__(self, monitors=TWO_MONITORS, size="1920x1080"):
        self.monitors = monitors
        self.size = size
        self.processes = []
        self.logs = []
        self.env = {}
        self.x_server = None
        self.tmp = tempfile.TemporaryDirectory(prefix="roamwise-")
        self.dir = self.tmp.name

    def __enter__(self):
        try:
            self.start_x()
            self.start_bus()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    def log(self, name):
        """A file in the private folder for a process's output, shown by dump_logs()."""
        path = os.path.join(self.dir, name)
        self.logs.append(path)
        return open(path, "wb")

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, **kwargs)
        self.processes.append(process)
        return process

    def start_x(self):
        read_end, write_end = os.pipe()
        with self.log("xvfb.log") as log:
            self.x_server = self.spawn(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24",
                 # Without -noreset the server resets, dropping the monitors, when
                 # its last client leaves.
                 "-noreset", "-nolisten", "tcp"],
                pass_fds=[write_end], stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                os.close(read_end)
                raise Failure("Xvfb did not report its display number")
            chunk = os.read(read_end, 64)
            if not chunk:
                os.close(read_end)
                raise Failure("Xvfb exited before reporting its display number")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

        for i, (name, (x, y, w, h), mm_w, mm_h) in enumerate(self.monitors):
            # The first monitor takes the server's one output; the others have none.
            self.run_tool(["xrandr", "--setmonitor", name, f"{w}/{mm_w}x{h}/{mm_h}+{x}+{y}",
                           "screen" if i == 0 else "none"])
        listed = self.run_tool(["xrandr", "--listmonitors"])
        if f"Monitors: {len(self.monitors)}" not in listed:
            raise Failure("the X server did not take the monitors:\n" + listed)

    def start_weston(self, width=1280, height=800):
        """A headless Weston instead of the X server: software rendering, its
        screenshot protocol open (--debug) for weston-screenshooter, and every
        client's protocol messages in weston.log (the "proto" scope)."""
        runtime = os.path.join(self.dir, "weston-runtime")
        os.makedirs(runtime, mode=0o700)
        socket = os.path.join(runtime, "wayland-roamwise")
        env = self.tool_env()
        env.pop("DISPLAY", None)
        env["XDG_RUNTIME_DIR"] = runtime
        with self.log("weston.log") as log:
            self.spawn(["weston", "--backend=headless-backend.so", "--socket=wayland-roamwise",
                        "--use-pixman", "--debug", f"--width={width}", f"--height={height}",
                        "--idle-time=0", "--logger-scopes=log,proto"],
                       env=env, stdout=log, stderr=log)
        self.weston_log = self.logs[-1]
        deadline = time.monotonic() + 20
        while not os.path.exists(socket):
            if time.monotonic() > deadline:
                raise Failure("weston did not make its socket")
            time.sleep(0.05)
        # Clients find the compositor by the socket's whole path, whatever their
        # own XDG_RUNTIME_DIR.
        self.env["WAYLAND_DISPLAY"] = socket
        self.wayland_runtime = runtime

    def start_bus(self):
        with self.log("dbus.log") as log:
            bus = self.spawn(["dbus-daemon", f"--config-file={BUS_CONFIG}", "--nofork", "--print-address=1"],
                             stdout=subprocess.PIPE, stderr=log)
        if not select.select([bus.stdout], [], [], 20)[0]:
            raise Failure("dbus-daemon did not print its address")
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise Failure("dbus-daemon exited without an address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus = bus

    def tool_env(self):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        if "WAYLAND_DISPLAY" in self.env:
            env.pop("DISPLAY", None)
        env.update(self.env)
        return env

    def program_env(self, home_name="home", time_zone=None):
        """Environment for the program: this desktop, and private home and XDG folders."""
        env = self.tool_env()
        home = os.path.join(self.dir, home_name)
        runtime = os.path.join(self.dir, home_name + "-runtime")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_RUNTIME_DIR": runtime,
        })
        # Under Weston the program picks its platform as in a Wayland session.
        if "WAYLAND_DISPLAY" in self.env:
            env.pop("QT_QPA_PLATFORM", None)
            env["XDG_SESSION_TYPE"] = "wayland"
        else:
            env["QT_QPA_PLATFORM"] = "xcb"
        if time_zone:
            env["TZ"] = time_zone
        return with_clock(env)

    def run_tool(self, argv, timeout=30):
        done = subprocess.run(argv, env=self.tool_env(), capture_output=True, timeout=timeout)
        if done.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({done.returncode}):\n"
                          + done.stderr.decode(errors="replace"))
        return done.stdout.decode()

    def bus_has_owner(self, name=BUS_NAME):
        out = self.run_tool(["dbus-send", "--session", "--print-reply",
                             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.NameHasOwner", f"string:{name}"])
        return "boolean true" in out

    def title(self):
        """The running program's Title over D-Bus, or None until it answers."""
        return self.property("Title")

    def property(self, name):
        """A property of the running program over D-Bus, as text (a string without
        its quotes, a number as dbus-send prints it), or None until it answers."""
        try:
            done = subprocess.run(["dbus-send", "--session", "--print-reply",
                                   f"--dest={BUS_NAME}", "/app/roamwise/Roamwise",
                                   "org.freedesktop.DBus.Properties.Get",
                                   "string:app.roamwise.Roamwise", f"string:{name}"],
                                  env=self.tool_env(), capture_output=True, text=True,
                                  timeout=10)
        except subprocess.TimeoutExpired:
            return None  # owned, but too busy to answer yet
        if done.returncode != 0 or "variant" not in done.stdout:
            return None
        return done.stdout.split("variant", 1)[1].split(None, 1)[1].strip().strip('"')

    def metres_per_pixel(self):
        """The running program's own metres per logical pixel of its one display,
        from its Displays() on the bus (a nested compositor's output may report no
        size, and the program's fallback is what it counts with)."""
        out = self.run_tool(["dbus-send", "--session", "--print-reply",
                             f"--dest={BUS_NAME}", "/app/roamwise/Roamwise",
                             "app.roamwise.Roamwise.Displays"])
        words = out.split()
        fields = {w.strip('"'): float(words[i + 3]) for i, w in enumerate(words)
                  if w in ('"usedMm"', '"width"')}
        check(len(fields) == 2 and out.count('"width"') == 1, f"not one display:\n{out}")
        return fields["usedMm"] / 1000 / fields["width"]

    def wait_until_counting(self, process, seconds):
        """Until process answers with its title: the object goes on the bus once the
        pointer is being listened to, and the name is taken right after."""
        deadline = time.monotonic() + seconds
        while self.title() is None:
            if process.poll() is not None:
                raise Failure(f"{process.args[0]} exited ({process.returncode}) at launch")
            if time.monotonic() > deadline:
                raise Failure(f"no title on the bus after {seconds} s")
            time.sleep(0.1)

    def wait_for_bus_name(self, process, seconds, name=BUS_NAME):
        """Until process owns name; Failure if it exits first or time runs out."""
        deadline = time.monotonic() + seconds
        while not self.bus_has_owner(name):
            if process.poll() is not None:
                raise Failure(f"{process.args[0]} exited ({process.returncode}) before it "
                              f"owned {name}")
            if time.monotonic() > deadline:
                raise Failure(f"{name} not owned after {seconds} s")
            time.sleep(0.1)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        self.processes = []
        self.tmp.cleanup()

    def dump_logs(self):
        for path in self.logs:
            try:
                with open(path, "rb") as f:
                    text = f.read().decode(errors="replace").strip()
            except OSError:
                continue
            if text:
                print(f"----- {os.path.basename(path)} -----\n{text}", file=sys.stderr)


def rss_mib(pid):
    """Resident memory of a process in MiB (VmRSS), or NaN when it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def run_test(name, seconds, body, monitors=TWO_MONITORS, wayland=False):
    """Runs body(desktop) on a new desktop (Xvfb, or with wayland a headless Weston)
    within seconds, then stops everything.
    body returns lines to print. Prints them and "<name>: PASS", or "FAIL" with
    every log of the desktop; returns the exit code."""

    def out_of_time(*_):
        raise Failure(f"the whole test took more than {seconds} s")

    # A timeout or a kill from outside still goes through the clean-up below.
    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    signal.alarm(seconds)
    desktop = Desktop(monitors)
    try:
        if wayland:
            desktop.start_weston()
        else:
            desktop.start_x()
        desktop.start_bus()
        notes = body(desktop)
    except Exception as failure:  # any failure must show the logs before they go
        signal.alarm(0)
        if isinstance(failure, Failure):
            print(f"FAIL: {failure}", file=sys.stderr)
        else:
            traceback.print_exc()
        desktop.dump_logs()
        return 1
    finally:
        signal.alarm(0)
        desktop.close()
    print("\n".join(notes))
    print(f"{name}: PASS")
    return 0
