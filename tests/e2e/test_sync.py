#!/usr/bin/python3
"""Two computers, one distance: two copies of the real program, each with its own
home, X server and session bus, share their histories through two real Syncthing
instances (the Debian package) that talk to each other on 127.0.0.1 only.

usage: test_sync.py ROAMWISE XMOVE

Each Syncthing gets a home of its own with a certificate made for this run (so
its device id is fixed for the run), a listen address and a GUI on 127.0.0.1 with
an API key, the other device at an explicit tcp://127.0.0.1:PORT, and global and
local discovery, relays, NAT traversal, usage reporting, crash reporting and
upgrades off; they share one folder. Each program gets its own machine id file,
so that the two are two computers on one machine.

1. `roamwise sync DIR` on each; A moves 1.25 m, B 0.5 m; within 60 s `today
   --all` says 1.75 on both, `today` still 1.25 and 0.5.
2. Syncthing B is stopped; both move 0.25 m more; it starts again: both say 2.25,
   and still 2.25 seconds later (nothing counted twice).
3. The file of a third computer, C, is edited on both sides while Syncthing B is
   down: Syncthing makes a conflict copy, and the larger value of each day counts
   (today's from one side, another day's from the other); `title --all --follow`,
   running since the start, prints the new title.
4. A broken file and a file of a newer version from other computers are passed
   over, each with its line on stderr; the totals stay.
5. SetSyncFolder refuses a relative path. With neither running, `sync --off`, `sync`,
   `sync DIR` work on the defaults file and `export --all` reads the folder itself.
6. Neither machine id appears in any file either program or Syncthing wrote, nor
   in any output.

Both Syncthing instances are stopped by their pids, also when the test fails.
"""

import glob
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import time
import urllib.request
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True

from test_tracking import xmove_path  # noqa: E402
from xdesktop import CLOCK, Desktop, Failure, check  # noqa: E402

# One display, 600 mm over 1920 pixels: 0.3125 mm a pixel, 800 pixels 0.25 m.
MONITOR = [("ONE", (0, 0, 1920, 1080), 600, 340)]
MM_PER_PX = 600 / 1920
WHOLE_TEST_SECONDS = 170
READY_SECONDS = 60
CONVERGE_SECONDS = 60
TOLERANCE = 0.002
FOLDER_ID = "roamwise-e2e"
API_KEY = "roamwise-e2e-api-key"
# Made up for the run: each program reads its own, as two computers would.
MACHINE_IDS = {"a": "0123456789abcdef0123456789abcdef",
               "b": "fedcba9876543210fedcba9876543210"}
OTHER_DAY = "2026-06-15"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(argv, env=None, timeout=30):
    done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


class Syncthing:
    """One Syncthing instance: its home, ports, device id and process."""

    def __init__(self, root, name, share):
        self.name = name
        self.home = os.path.join(root, f"syncthing-{name}")
        self.share = share
        self.listen = free_port()
        self.gui = free_port()
        self.process = None
        code, out, err = run(["syncthing", "generate", f"--home={self.home}",
                              "--no-default-folder"])
        found = re.search(r"Device ID:\s*([A-Z0-9-]{63})", out + err)
        check(code == 0 and found, f"syncthing generate failed ({code}):\n{out}{err}")
        self.device = found.group(1)
        os.makedirs(os.path.join(share, ".stfolder"), exist_ok=True)

    def configure(self, peer):
        """The generated config.xml, kept for what each version puts in it, with
        this run's devices, folder, addresses and options."""
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        for element in root.findall("folder") + root.findall("device"):
            root.remove(element)
        for device in (self, peer):
            element = ET.SubElement(root, "device", id=device.device, name=device.name,
                                    compression="metadata", introducer="false")
            ET.SubElement(element, "address").text = f"tcp://127.0.0.1:{device.listen}"
            ET.SubElement(element, "autoAcceptFolders").text = "false"
        folder = ET.SubElement(root, "folder", id=FOLDER_ID, label=FOLDER_ID, path=self.share,
                               type="sendreceive", rescanIntervalS="3600",
                               fsWatcherEnabled="true", fsWatcherDelayS="1",
                               ignorePerms="false", autoNormalize="true")
        for device in (self, peer):
            ET.SubElement(folder, "device", id=device.device, introducedBy="")
        ET.SubElement(folder, "minDiskFree", unit="%").text = "0"
        ET.SubElement(folder, "maxConflicts").text = "10"
        ET.SubElement(folder, "markerName").text = ".stfolder"
        gui = root.find("gui")
        gui.set("tls", "false")
        gui.find("address").text = f"127.0.0.1:{self.gui}"
        gui.find("apikey").text = API_KEY
        options = root.find("options")
        settings = {
            "listenAddress": f"tcp://127.0.0.1:{self.listen}",
            "globalAnnounceEnabled": "false",
            "localAnnounceEnabled": "false",
            "relaysEnabled": "false",
            "natEnabled": "false",
            "urAccepted": "-1",
            "autoUpgradeIntervalH": "0",
            "crashReportingEnabled": "false",
            "startBrowser": "false",
            "reconnectionIntervalS": "1",
            "stunKeepaliveStartS": "0",
            "stunKeepaliveMinS": "0",
        }
        for key, value in settings.items():
            for old in options.findall(key):
                options.remove(old)
            ET.SubElement(options, key).text = value
        disk = options.find("minHomeDiskFree")
        if disk is not None:
            disk.text = "0"
        tree.write(path)

    def start(self, log):
        env = dict(os.environ, STNOUPGRADE="1", STNODEFAULTFOLDER="1", HOME=self.home,
                   # Nothing of the machine's own proxy settings may send it elsewhere.
                   all_proxy="", http_proxy="", https_proxy="", no_proxy="127.0.0.1")
        self.process = subprocess.Popen(
            ["syncthing", "serve", f"--home={self.home}", "--no-browser", "--no-restart"],
            env=env, stdout=log, stderr=log, start_new_session=True)
        deadline = time.monotonic() + 30
        while True:
            try:
                self.rest("GET", "/rest/system/ping")
                return
            except OSError:
                if self.process.poll() is not None:
                    raise Failure(f"syncthing {self.name} exited ({self.process.returncode})")
                if time.monotonic() > deadline:
                    raise Failure(f"syncthing {self.name}: no answer on its GUI port in 30 s")
                time.sleep(0.2)

    def stop(self):
        """By its pid, and the whole group it made, waiting until it is gone."""
        if self.process is None or self.process.poll() is not None:
            return
        os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()

    def rest(self, method, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui}{path}", method=method,
                                         headers={"X-API-Key": API_KEY})
        # Straight to 127.0.0.1, whatever proxy the environment names.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=5) as answer:
            return answer.read()

    def scan(self):
        """Asks for a scan of the folder now rather than when its watcher fires."""
        try:
            self.rest("POST", f"/rest/db/scan?folder={FOLDER_ID}")
        except OSError:
            pass

    def connected(self, peer):
        try:
            answer = json.loads(self.rest("GET", "/rest/system/connections"))
        except (OSError, ValueError):
            return False
        return answer.get("connections", {}).get(peer.device, {}).get("connected", False)


class Computer:
    """One copy of Roamwise: its own X server, session bus, home and machine id."""

    def __init__(self, desktop, roamwise, name, share):
        self.desktop = desktop
        self.roamwise = roamwise
        self.name = name
        self.share = share
        self.id_file = os.path.join(desktop.dir, "machine-id")
        with open(self.id_file, "w") as f:
            f.write(MACHINE_IDS[name] + "\n")
        self.env = desktop.program_env("home")
        self.env["ROAMWISE_MACHINE_ID_FILE"] = self.id_file
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "Roamwise")
        os.makedirs(config)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            json.dump({"lang": "en", "loginItemAutoSet": True, "liveCursor": False}, f)
        self.log_path = os.path.join(desktop.dir, "roamwise.log")
        with desktop.log("roamwise.log") as log:
            self.process = desktop.spawn([roamwise], env=self.env, stdout=log, stderr=log)
        desktop.wait_until_counting(self.process, READY_SECONDS)
        self.outputs = []

    def cli(self, *args):
        code, out, err = run([self.roamwise, *args], env=self.env)
        self.outputs.append(out + err)
        check(code == 0, f"{self.name}: roamwise {' '.join(args)} failed ({code}): {err}")
        return out

    def metres(self, *args):
        return float(self.cli("today", *args))

    def move(self, xmove, corners):
        """Moves the pointer through corners from a warp to the first (which counts
        nothing), then saves: asking for the folder again saves at once."""
        self.desktop.run_tool(["xdotool", "mousemove", str(corners[0][0]), str(corners[0][1])])
        time.sleep(0.3)
        xmove_path(self.desktop, xmove, corners, 10, 0.5)
        self.cli("sync", self.share)

    def stderr(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()


def wait_for_total(computers, expected, what):
    deadline = time.monotonic() + CONVERGE_SECONDS
    started = time.monotonic()
    while True:
        totals = [c.metres("--all") for c in computers]
        if all(abs(t - expected) <= TOLERANCE * max(1, expected) for t in totals):
            return time.monotonic() - started
        if time.monotonic() > deadline:
            raise Failure(f"{what}: today --all is {totals} after {CONVERGE_SECONDS} s, "
                          f"expected {expected}")
        time.sleep(0.5)


def machine_file(machine, day_metres, version=1):
    return json.dumps({"format": "roamwise-machine", "version": version, "machine": machine,
                       "host": machine.rsplit("-", 1)[0], "updated": int(CLOCK.time()),
                       "metersByDay": day_metres, "metersByHour": {}})


def write(path, text):
    with open(path + ".tmp-e2e", "w") as f:
        f.write(text)
    os.replace(path + ".tmp-e2e", path)


def body(root, desktops, roamwise, xmove, notes):
    today = CLOCK.day()
    shares = {n: os.path.join(root, f"share-{n}") for n in "ab"}
    things = {n: Syncthing(root, n, shares[n]) for n in "ab"}
    notes.append(run(["syncthing", "--version"])[1].strip())
    things["a"].configure(things["b"])
    things["b"].configure(things["a"])
    logs = {n: open(os.path.join(root, f"syncthing-{n}.log"), "ab") for n in "ab"}
    try:
        for n in "ab":
            things[n].start(logs[n])
        a = Computer(desktops["a"], roamwise, "a", shares["a"])
        b = Computer(desktops["b"], roamwise, "b", shares["b"])
        computers = [a, b]
        for c in computers:
            c.cli("sync", c.share)
            status = c.cli("sync")
            check(f"Sync folder: {c.share}" in status, f"{c.name}: roamwise sync says {status!r}")
        # A status bar following every computer's title.
        follower = subprocess.Popen([roamwise, "title", "--all", "--follow"], env=a.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        desktops["a"].processes.append(follower)
        check(follower.stdout.readline() == "0.00 km\n", "title --all --follow: no first line")
        deadline = time.monotonic() + 30
        while not things["a"].connected(things["b"]):
            check(time.monotonic() < deadline, "the two Syncthing instances did not connect")
            time.sleep(0.2)

        # 1. 1.25 m and 0.5 m.
        started = time.monotonic()
        a.move(xmove, [(100, 100), (900, 100), (100, 100), (900, 100), (100, 100), (900, 100)])
        b.move(xmove, [(100, 200), (900, 200), (100, 200)])
        for t in things.values():
            t.scan()
        took = wait_for_total(computers, 1.75, "after the first moves")
        check(abs(a.metres() - 1.25) < 0.003 and abs(b.metres() - 0.5) < 0.003,
              f"this computer's own today: {a.metres()} and {b.metres()}, expected 1.25 and 0.5")
        notes.append(f"1.25 m + 0.5 m: 1.75 on both, {took:.1f} s after the saves "
                     f"({time.monotonic() - started:.1f} s from the first move)")
        for c, other in ((a, b), (b, a)):
            status = c.cli("sync")
            check("Other computer: " in status and other.name != c.name,
                  f"{c.name}: roamwise sync lists no other computer: {status!r}")
        figures = json.loads(a.cli("title", "--all", "--json"))
        check(figures["title"] == "0.00 km" and abs(figures["meters"] - 1.75) < 0.003,
              f"title --all --json: {figures}")

        # 2. One Syncthing away while both move.
        things["b"].stop()
        a.move(xmove, [(100, 300), (900, 300)])
        b.move(xmove, [(100, 400), (900, 400)])
        time.sleep(1)
        check(abs(a.metres("--all") - 1.5 - 0.5) < 0.003,
              f"with Syncthing B away, A's total is {a.metres('--all')}, expected 2.0")
        things["b"].start(logs["b"])
        things["b"].scan()
        took = wait_for_total(computers, 2.25, "after Syncthing B came back")
        time.sleep(3)
        totals = [c.metres("--all") for c in computers]
        check(all(abs(t - 2.25) < 0.003 for t in totals),
              f"the totals moved on after converging: {totals}")
        notes.append(f"Syncthing B away and back: 2.25 on both within {took:.1f} s, "
                     "nothing counted twice")

        # 3. The same computer's file changed on both sides: a conflict copy.
        c_name = "carol-00c0ffee"
        write(os.path.join(shares["a"], "Roamwise", c_name + ".json"),
              machine_file(c_name, {today: 1.0}))
        things["a"].scan()
        wait_for_total(computers, 3.25, "with the third computer's file")
        things["b"].stop()
        time.sleep(1.1)  # a later modification time than the file's last synced one
        write(os.path.join(shares["a"], "Roamwise", c_name + ".json"),
              machine_file(c_name, {today: 3.0, OTHER_DAY: 5.0}))
        write(os.path.join(shares["b"], "Roamwise", c_name + ".json"),
              machine_file(c_name, {today: 2.0, OTHER_DAY: 7.0}))
        things["a"].scan()
        things["b"].start(logs["b"])
        things["b"].scan()
        took = wait_for_total(computers, 5.25, "after the conflict")
        copies = {n: [os.path.basename(p) for p in
                      glob.glob(os.path.join(shares[n], "Roamwise", c_name + ".sync-conflict-*"))]
                  for n in "ab"}
        check(any(copies.values()), f"Syncthing made no conflict copy: {copies}")
        for c in computers:
            days = json.loads(c.cli("export", "--all", "--format", "json"))["metersByDay"]
            check(abs(days.get(OTHER_DAY, 0) - 7.0) < 1e-9,
                  f"{c.name}: export --all gives {days.get(OTHER_DAY)} on {OTHER_DAY}, "
                  "expected 7 (the larger of the two versions)")
        # 5.25 m: the followed title turns to 0.01 km.
        check(select.select([follower.stdout], [], [], 10)[0] and
              follower.stdout.readline() == "0.01 km\n",
              "title --all --follow did not print 0.01 km")
        notes.append(f"conflict copy {copies}: the larger value of each day counts, "
                     f"on both within {took:.1f} s")

        # 4. Files passed over, each with its line.
        passed = {"dave-0badf11e.json": "{ not json",
                  "erin-0000e2e0.json": machine_file("erin-0000e2e0", {today: 100.0}, version=2),
                  "frank-0000f00d.json": machine_file("frank-0000f00d", {today: 2e7})}
        for name, text in passed.items():
            write(os.path.join(shares["a"], "Roamwise", name), text)
        things["a"].scan()
        deadline = time.monotonic() + CONVERGE_SECONDS
        while not all(name in c.stderr() for name in passed for c in computers):
            check(time.monotonic() < deadline,
                  "a file passed over was not named on stderr of both:\n" + a.stderr()[-2000:] +
                  b.stderr()[-2000:])
            time.sleep(0.5)
        for c in computers:
            lines = [line for line in c.stderr().splitlines() if "passed over" in line]
            for name, why in (("dave", "not valid JSON"), ("erin", "newer"),
                              ("frank", "more metres than a pointer travels")):
                check(any(name in line and why in line for line in lines),
                      f"{c.name}: no line says {name}'s file is passed over as {why!r}: {lines}")
        wait_for_total(computers, 5.25, "with the files passed over")
        notes.append("broken, newer and implausible files passed over, each named on stderr")

        # The bus refuses a relative folder and changes nothing.
        code, _, err = run(["dbus-send", "--session", "--print-reply",
                            "--dest=app.roamwise.Roamwise", "/app/roamwise/Roamwise",
                            "app.roamwise.Roamwise.SetSyncFolder", "string:relative/dir"],
                           env=a.env)
        check(code != 0 and "absolute" in err and a.cli("sync").startswith(
            f"Sync folder: {a.share}\n"), f"SetSyncFolder took a relative path: {code} {err!r}")

        # 5. No machine id anywhere.
        for c in computers:
            c.cli("quit")

        # With none running: the setting goes to the defaults file, the status and the
        # export read the folder themselves. (arguments, exit code, stdout holds, stderr holds)
        defaults_file = os.path.join(a.env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json")
        cases = [
            (["sync", "--off"], 0, "Sync folder: off", ""),
            (["sync"], 0, "Sync folder: off", ""),
            (["export", "--all"], 0, "day,meters\n", ""),
            (["sync", "share-a"], 0, "Sync folder: " + os.path.join(root, "share-a"), ""),
            (["export", "--all", "--from", OTHER_DAY, "--to", OTHER_DAY], 0,
             f"day,meters\n{OTHER_DAY},7\n", "passed over"),
            (["today", "--all"], 1, "", "not running"),
            (["sync", "a", "b"], 2, "", "a folder, --off, or nothing"),
            (["sync", "--bogus"], 2, "", "unknown option"),
        ]
        for args, code, out, err in cases:
            done = subprocess.run([roamwise, *args], env=a.env, cwd=root, capture_output=True,
                                  text=True, timeout=30)
            a.outputs.append(done.stdout + done.stderr)
            check(done.returncode == code and out in done.stdout and err in done.stderr,
                  f"roamwise {' '.join(args)} with none running: exit {done.returncode}, "
                  f"stdout {done.stdout!r}, stderr {done.stderr!r}")
            if args == ["sync", "--off"]:
                with open(defaults_file) as f:
                    check("syncFolder" not in json.load(f), "sync --off left the setting")
        with open(defaults_file) as f:
            check(json.load(f).get("syncFolder") == shares["a"], "sync DIR did not keep DIR")
        notes.append(f"with none running: {len(cases)} cases of sync, export --all, today --all")
        written = []
        for top in [root] + [d.dir for d in desktops.values()]:
            for folder, _, names in os.walk(top):
                for name in names:
                    path = os.path.join(folder, name)
                    if path.endswith("machine-id") or not os.path.isfile(path):
                        continue
                    with open(path, "rb") as f:
                        written.append((path, f.read()))
        outputs = "".join(a.outputs + b.outputs)
        for machine_id in MACHINE_IDS.values():
            leaks = [path for path, data in written if machine_id.encode() in data]
            check(not leaks and machine_id not in outputs,
                  f"the machine id {machine_id} appears in {leaks or 'the output'}")
        notes.append(f"no machine id in {len(written)} files nor in the output")
    finally:
        for t in things.values():
            t.stop()
        for log in logs.values():
            log.close()


def main():
    roamwise, xmove = (os.path.abspath(p) for p in sys.argv[1:3])

    def out_of_time(*_):
        raise Failure(f"the whole test took more than {WHOLE_TEST_SECONDS} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    signal.alarm(WHOLE_TEST_SECONDS)
    started = time.monotonic()
    desktops = {}
    notes = []
    root_dir = Desktop(MONITOR)  # only for its private folder
    try:
        for n in "ab":
            desktops[n] = Desktop(MONITOR)
            desktops[n].start_x()
            desktops[n].start_bus()
        body(root_dir.dir, desktops, roamwise, xmove, notes)
    except Exception as failure:  # the logs must show before they go
        signal.alarm(0)
        print(f"FAIL: {failure}", file=sys.stderr)
        if not isinstance(failure, Failure):
            import traceback
            traceback.print_exc()
        for d in desktops.values():
            d.dump_logs()
        for log in sorted(glob.glob(os.path.join(root_dir.dir, "syncthing-*.log"))):
            with open(log, errors="replace") as f:
                print(f"----- {os.path.basename(log)} -----\n{f.read()[-4000:]}",
                      file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
        for d in desktops.values():
            d.close()
        root_dir.close()
    print("\n".join(notes))
    print(f"e2e sync: {time.monotonic() - started:.1f} s")
    print("e2e sync: PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
