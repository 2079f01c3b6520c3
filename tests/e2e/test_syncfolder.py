#!/usr/bin/python3
"""What others can put in the sync folder, against the real program: one computer,
no sync tool, the folder's contents planted directly, as another computer's sync
tool (which carries links) or another user of a shared folder could leave them.

usage: test_syncfolder.py ROAMWISE

1. At start the folder holds a FIFO, a link to /dev/zero, a 2 GiB sparse file, a
   file with days from year 1 to 9999, 20,000 other computers' files, and a link
   at this computer's own file name to a file of the user's. The bus answers
   within 30 s, in bounded memory (VmHWM), with a few inotify watches; each
   hostile file is named on stderr, the files left out too.
2. This computer's file is written: the link at its name is replaced by the file,
   the file it pointed to is unchanged. Then a dangling link at the name: no file
   is made where it points. Then the Roamwise subfolder a link, and (as root) a
   folder of another user's: nothing written, and SyncProblem says why.
3. SetSyncFolder refuses a path longer than a path may be, and one with control
   characters, with a clear error; the folder set stays.
"""

import json
import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True

from xdesktop import CLOCK, Failure, check, run_test  # noqa: E402

MONITOR = [("ONE", (0, 0, 1920, 1080), 600, 340)]
MACHINE_ID = "0123456789abcdef0123456789abcdef"
ANSWER_SECONDS = 30
# A generous bound for the program under the sanitizers, which alone takes about
# 200 MiB; reading the sparse file or /dev/zero would take gigabytes.
MEMORY_BOUND_MIB = 700
COMPUTERS = 20000
OTHER_DAY = "2026-06-15"
# The few watches the desktop's own libraries may hold besides the folder's.
WATCH_BOUND = 8


def machine_file(machine, days):
    return json.dumps({"format": "roamwise-machine", "version": 1, "machine": machine,
                       "host": machine.rsplit("-", 1)[0], "updated": int(CLOCK.time()),
                       "metersByDay": days, "metersByHour": {}})


def vm_hwm_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def inotify_watches(pid):
    """One "inotify wd:" line per watch in the fdinfo of each inotify descriptor."""
    watches = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") != "anon_inode:inotify":
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}") as f:
                watches += f.read().count("inotify wd:")
        except OSError:
            pass
    return watches


def body(desktop, roamwise):
    notes = []
    env = desktop.program_env("home")
    home = env["HOME"]
    id_file = os.path.join(desktop.dir, "machine-id")
    with open(id_file, "w") as f:
        f.write(MACHINE_ID + "\n")
    env["ROAMWISE_MACHINE_ID_FILE"] = id_file
    share = os.path.join(desktop.dir, "share")
    folder = os.path.join(share, "Roamwise")
    os.makedirs(folder)
    config = os.path.join(env["XDG_CONFIG_HOME"], "Roamwise")
    os.makedirs(config)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True, "liveCursor": False,
                   "syncFolder": share}, f)

    def cli(*args):
        done = subprocess.run([roamwise, *args], env=env, capture_output=True, text=True,
                              timeout=30)
        check(done.returncode == 0, f"roamwise {' '.join(args)}: exit {done.returncode}, "
                                    f"{done.stderr!r}")
        return done.stdout

    found = re.search(r"This computer: (\S+),", cli("sync"))
    check(found, "roamwise sync names no computer")
    own = os.path.join(folder, found.group(1) + ".json")

    # 1. The folder as someone else left it.
    precious = os.path.join(home, "precious.txt")
    with open(precious, "w") as f:
        f.write("precious\n")
    os.symlink(precious, own)
    os.mkfifo(os.path.join(folder, "00fifo-00000001.json"))
    os.symlink("/dev/zero", os.path.join(folder, "00zero-00000002.json"))
    with open(os.path.join(folder, "00sparse-00000003.json"), "wb") as f:
        f.truncate(2 << 30)
    far = {"0001-01-01": 5, "1969-12-31": 5, CLOCK.day(2): 5, "9999-12-31": 5}
    with open(os.path.join(folder, "00ages-00000004.json"), "w") as f:
        f.write(machine_file("00ages-00000004", {CLOCK.day(): 1.25, **far}))
    for i in range(COMPUTERS):
        name = f"c{i:05d}-00000000"
        with open(os.path.join(folder, name + ".json"), "w") as f:
            f.write(machine_file(name, {OTHER_DAY: 1}))

    log_path = os.path.join(desktop.dir, "roamwise.log")
    with desktop.log("roamwise.log") as log:
        started = time.monotonic()
        process = desktop.spawn([roamwise], env=env, stdout=log, stderr=log)
    peak = 0
    while desktop.title() is None:
        peak = max(peak, vm_hwm_mib(process.pid))
        if peak > MEMORY_BOUND_MIB:
            process.kill()
            raise Failure(f"the program took {peak:.0f} MiB before it answered")
        check(process.poll() is None, f"the program exited ({process.returncode})")
        check(time.monotonic() - started < ANSWER_SECONDS,
              f"the bus did not answer within {ANSWER_SECONDS} s")
        time.sleep(0.1)
    answered = time.monotonic() - started
    peak = max(peak, vm_hwm_mib(process.pid))
    check(peak <= MEMORY_BOUND_MIB, f"the program took {peak:.0f} MiB")
    watches = inotify_watches(process.pid)
    check(watches <= WATCH_BOUND, f"{watches} inotify watches for a folder of {COMPUTERS} files")
    notes.append(f"{COMPUTERS} files, a FIFO, a link to /dev/zero, a 2 GiB sparse file: the "
                 f"bus answers {answered:.1f} s after the start, peak {peak:.0f} MiB, "
                 f"{watches} inotify watches")

    def stderr():
        with open(log_path, errors="replace") as f:
            return f.read()

    expected = [("00fifo-00000001.json", "is a pipe, not a file"),
                ("00zero-00000002.json", "is a symbolic link, not a file"),
                ("00sparse-00000003.json", "is larger than 4 MiB"),
                ("00ages-00000004.json", "4 entries of days outside 1970-01-01"),
                (f"{COMPUTERS + 2 - 64} files of other computers are left out", "and ")]
    deadline = time.monotonic() + 10
    while not all(any(n in line and why in line for line in stderr().splitlines())
                  for n, why in expected):
        check(time.monotonic() < deadline,
              f"not every hostile file is named on stderr:\n{stderr()[-3000:]}")
        time.sleep(0.2)
    all_today = float(cli("today", "--all"))
    check(abs(all_today - 1.25) < 1e-9, f"today --all is {all_today}, expected 1.25 (only the "
                                        "days from 1970 to tomorrow of the file of all ages)")
    notes.append("each named on stderr with why it is passed over; the file of all ages counts "
                 "for today only")

    # 2. This computer's file, never through a link.
    def write_own():
        cli("sync", "--off")
        cli("sync", share)

    cli("sync", share)
    check(not os.path.islink(own) and json.load(open(own))["format"] == "roamwise-machine",
          "the link at this computer's file name was not replaced by the file")
    check(open(precious).read() == "precious\n", "the file the link pointed to was changed")
    planted = os.path.join(home, "config", "autostart", "planted.desktop")
    os.remove(own)
    os.symlink(planted, own)
    write_own()
    check(not os.path.lexists(planted), "a file was made where a dangling link pointed")
    check(not os.path.islink(own) and os.path.isfile(own), "the dangling link is still there")
    notes.append("a link at this computer's file name replaced, its target unchanged, nothing "
                 "made where a dangling one points")

    elsewhere = os.path.join(home, "elsewhere")
    os.makedirs(elsewhere)

    def linked():
        os.rename(folder, folder + "-before")
        os.symlink(elsewhere, folder)

    def foreign():
        os.remove(folder)
        os.makedirs(folder)
        os.chown(folder, 65534, 65534)

    scenes = [("a link", linked, "is a symbolic link, not a folder")]
    if os.geteuid() == 0:  # only root can give a folder to another user
        scenes.append(("another user's", foreign, "belongs to another user"))
    for what, make, why in scenes:
        make()
        write_own()
        problem = desktop.property("SyncProblem") or ""
        check(why in problem, f"SyncProblem with the subfolder {what}: {problem!r}")
        check(why in stderr(), f"stderr does not say the subfolder is {what}")
        check(os.listdir(elsewhere) == [] and (os.path.islink(folder) or os.listdir(folder) == []),
              f"written into the subfolder that is {what}")
    notes.append(f"the subfolder refused as {' and as '.join(w for w, _, _ in scenes)}, "
                 "in SyncProblem and on stderr, nothing written")

    # 3. A path that cannot be a folder.
    for path, why in (("/" + "a" * 5000, "longer than a path may be"),
                      ("/tmp/\x1b]0;owned\x07", "control characters")):
        done = subprocess.run(["dbus-send", "--session", "--print-reply",
                               "--dest=app.roamwise.Roamwise", "/app/roamwise/Roamwise",
                               "app.roamwise.Roamwise.SetSyncFolder", f"string:{path}"],
                              env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
        check(done.returncode != 0 and why in done.stderr and "\x1b" not in done.stderr,
              f"SetSyncFolder of {why}: {done.returncode} {done.stderr[:300]!r}")
        check(cli("sync").startswith(f"Sync folder: {share}\n"), "the folder set changed")
    notes.append("SetSyncFolder refuses a 5000-character path and one with control characters")
    return notes


def main():
    roamwise = os.path.abspath(sys.argv[1])
    return run_test("e2e syncfolder", 150, lambda desktop: body(desktop, roamwise),
                    monitors=MONITOR)


if __name__ == "__main__":
    sys.exit(main())
