#!/usr/bin/python3
"""The command line, against a running copy and with none running.

usage: test_cli.py ROAMWISE XMOVE VERSION

On a private Xvfb (one display, 1920 pixels over 3800 mm, so that a few thousand
pixels make metres) and session bus, in one home with a seeded history:

1. With the program running, each command as a table of cases: exit code and
   output (title, today, --json, chart, achievements, menu, bad usage, export in
   both formats as exact text, import refused).
2. `title --follow` prints the title, then a line at each of two title changes
   made by moving the pointer.
3. `quit` ends the program; it saved.
4. With none running: `title --follow` prints an empty line at once; the
   commands that need it say so (exit 1); --help, --version and export work;
   import of a good file merges (larger value per day), keeps the history before
   beside it and says how many days of each table it took, in words that read
   right for the number, in English and Russian; an import of a file with a bad
   key, a day after today, NUL bytes (256 MiB of them, read in bounded memory), or
   of a pipe, a device or a folder names what is wrong and writes nothing; export,
   import, export again gives the same.
5. The follower of 4 goes on: the title once Roamwise starts, an empty line when
   it quits, the title again when it starts again, and again when another build
   replaces it; it ends with 0 on SIGTERM. Whoever reads TodayMeters the instant
   the other build owns the name gets a number, the one the replaced copy had.
6. A follower ends (exit 1) when the session bus goes.
"""

import glob
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True

from gi.repository import Gio, GLib  # noqa: E402
from test_menu import check, focused, search, wait_for  # noqa: E402
from test_tracking import xmove_path  # noqa: E402
from xdesktop import BUS_NAME, CLOCK, Failure, run_test  # noqa: E402

BIG = [("BIG", (0, 0, 1920, 1080), 3800, 2140)]
MM_PER_PX = 3800 / 1920
READY_SECONDS = 60
OLD_DAY = "2026-11-01"
PATH = "/app/roamwise/Roamwise"
IFACE = "app.roamwise.Roamwise"


def run_cli(desktop, roamwise, home, args, timeout=30):
    done = subprocess.run([roamwise, *args], env=desktop.program_env(home),
                          capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def run_measured(desktop, roamwise, home, args, timeout=60):
    """run_cli, with the peak resident memory of the run in bytes; a run that
    outlasts timeout (an import waiting on a pipe) is killed."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        process = subprocess.Popen([roamwise, *args], env=desktop.program_env(home),
                                   stdout=out, stderr=err, text=True)
        timer = threading.Timer(timeout, process.kill)
        timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return process.returncode, out.read(), err.read(), usage.ru_maxrss << 10


def write_file(desktop, text, size=0):
    """A file of text in the test's folder, made sparse up to size bytes."""
    fd, name = tempfile.mkstemp(dir=desktop.dir, prefix="import-")
    with os.fdopen(fd, "w") as f:
        f.write(text)
        f.truncate(max(size, len(text)))
    return name


def defaults_path(desktop, home):
    return os.path.join(desktop.program_env(home)["XDG_CONFIG_HOME"], "Roamwise",
                        "defaults.json")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def set_lang(path, lang):
    with open(path) as f:
        stored = json.load(f)
    stored["lang"] = lang
    with open(path, "w") as f:
        json.dump(stored, f)


def next_line(process, what, seconds=60):
    """The next line process writes to its unbuffered stdout; Failure if none comes."""
    if not select.select([process.stdout], [], [], seconds)[0]:
        raise Failure(f"--follow: no line within {seconds} s, expected {what}")
    return process.stdout.readline().decode()


def start_program(desktop, roamwise, home, name):
    with desktop.log(f"{name}.log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    return program


def first_answer(desktop, start, seconds=60):
    """Runs start() and, the moment the name gets an owner, asks that owner for
    TodayMeters: what it answered (or its error's text) and start()'s result."""
    bus = Gio.DBusConnection.new_for_address_sync(
        desktop.env["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    loop = GLib.MainLoop()
    answers = []

    def owner_changed(connection, sender, path, interface, signal_name, parameters):
        _, _, owner = parameters.unpack()
        if not owner or answers:
            return
        try:
            reply = connection.call_sync(owner, PATH, "org.freedesktop.DBus.Properties", "Get",
                                         GLib.Variant("(ss)", (IFACE, "TodayMeters")),
                                         GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE,
                                         10000, None)
            answers.append(reply.unpack()[0])
        except GLib.Error as error:
            answers.append(error.message)
        loop.quit()

    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                         "/org/freedesktop/DBus", BUS_NAME, Gio.DBusSignalFlags.NONE,
                         owner_changed)
    # The daemon answers in order: once this call is back, the watch is in place.
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "GetId", None, None, Gio.DBusCallFlags.NONE, 10000, None)
    started = start()
    GLib.timeout_add_seconds(seconds, loop.quit)
    loop.run()
    bus.close_sync(None)
    check(answers, f"the name got no new owner within {seconds} s")
    return answers[0], started


def body(desktop, roamwise, xmove, version):
    notes = []
    home = "cli"
    today = CLOCK.day()
    path = defaults_path(desktop, home)
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        json.dump({"lang": "en", "loginItemAutoSet": True, "liveCursor": False,
                   "metersByDay": {OLD_DAY: 812.25, today: 1244.0}}, f)
    desktop.run_tool(["xdotool", "mousemove", "100", "500"])
    with desktop.log("roamwise.log") as log:
        program = desktop.spawn([roamwise], env=desktop.program_env(home), stdout=log,
                                stderr=log)
    desktop.wait_until_counting(program, READY_SECONDS)
    _, medals_text, _ = run_cli(desktop, roamwise, home, ["title", "--json"])
    medals = json.loads(medals_text)["medalsToday"]

    csv = f"day,meters\n{OLD_DAY},812.25\n{today},1244\n"
    js = json.dumps({"metersByDay": {OLD_DAY: 812.25, today: 1244}}, indent=4) + "\n"
    # 1. Running: (arguments, exit code, what stdout must be or hold, what stderr holds).
    cases = [
        (["title"], 0, "1.24 km\n", ""),
        (["today"], 0, "1244.00\n", ""),
        (["title", "--json"], 0, json.dumps({"title": "1.24 km", "meters": 1244,
                                             "medalsToday": medals,
                                             "pointerSource": "x11-record"},
                                            separators=(",", ":")) + "\n", ""),
        (["export"], 0, csv, ""),
        (["export", "--format", "json", "--to", today], 0, js, ""),
        (["export", "--from", today], 0, f"day,meters\n{today},1244\n", ""),
        (["import", "/dev/null"], 1, "", "is running"),
        (["title", "--bogus"], 2, "", "unknown option"),
        (["export", "--format", "xml"], 2, "", "csv or json"),
        (["export", "--from", "2026-13-01"], 2, "", "yyyy-MM-dd"),
        (["import"], 2, "", "one file"),
        (["chart", "now"], 2, "", "no options"),
        (["fly"], 2, "", "unknown command"),
    ]
    for args, code, out, err in cases:
        got = run_cli(desktop, roamwise, home, args)
        check(got[0] == code and got[1] == out and err in got[2],
              f"roamwise {' '.join(args)}: exit {got[0]}, stdout {got[1]!r}, stderr {got[2]!r}; "
              f"expected exit {code}, stdout {out!r}, stderr with {err!r}")
    windows = [(["chart"], "^Roamwise$"), (["achievements"], "^Achievements$"),
               (["menu"], "^Roamwise menu$")]
    for args, name in windows:
        check(run_cli(desktop, roamwise, home, args)[0] == 0, f"roamwise {args[0]} failed")
        shown = wait_for(f"the window of roamwise {args[0]}", lambda: search(desktop, name))
        # A window takes the focus once the program has seen it mapped, which can be
        # after the server shows it. The next opens after that, as for a person:
        # the menu closes when another window takes the focus.
        wait_for(f"the focus on the window of roamwise {args[0]}",
                 lambda: focused(desktop) in shown)
    time.sleep(0.5)
    check(run_cli(desktop, roamwise, home, ["menu"])[0] == 0, "roamwise menu (close) failed")
    wait_for("the menu to close", lambda: not search(desktop, "^Roamwise menu$"))
    notes.append(f"running: {len(cases) + len(windows) + 1} cases")

    # 2. --follow across two changes of the title.
    follower = subprocess.Popen([roamwise, "title", "--follow"], env=desktop.program_env(home),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        check(follower.stdout.readline() == "1.24 km\n", "--follow did not start with the title")
        # The title follows the pointer at most once a second while it moves: each
        # stretch ends with a nudge a second later, as a hand would go on moving.
        def stretch(corners):
            xmove_path(desktop, xmove, corners, 20, 1.1)
            xmove_path(desktop, xmove, [corners[-1], (corners[-1][0], 520)], 20, 0.2)
        stretch([(100, 500), (1100, 500)])  # 1.98 m: 1246.0
        check(follower.stdout.readline() == "1.25 km\n", "--follow missed the first change")
        stretch([(1100, 520), (100, 520), (1100, 520), (100, 520), (1100, 520), (100, 520)])
        check(follower.stdout.readline() == "1.26 km\n", "--follow missed the second change")
    finally:
        follower.send_signal(signal.SIGTERM)
        follower.wait(timeout=10)
    check(follower.returncode == 0, f"--follow ended with {follower.returncode} on SIGTERM")
    notes.append("--follow: 1.24 km, 1.25 km, 1.26 km")

    # 3. quit.
    metres = float(run_cli(desktop, roamwise, home, ["today"])[1])
    check(run_cli(desktop, roamwise, home, ["quit"])[0] == 0, "roamwise quit failed")
    check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after quit")
    with open(path) as f:
        saved = json.load(f)["metersByDay"][today]
    check(abs(saved - metres) < 0.01 and saved > 1255, f"saved {saved} m, the program had "
          f"{metres} m")

    # 4. None running. A status bar's follower started now shows nothing at first.
    follower = desktop.spawn([roamwise, "title", "--follow"], env=desktop.program_env(home),
                             stdout=subprocess.PIPE, bufsize=0)
    got = next_line(follower, "an empty line")
    check(got == "\n", f"--follow with none running started with {got!r}, not an empty line")
    for args in (["title"], ["today"], ["chart"], ["achievements"], ["menu"], ["quit"]):
        got = run_cli(desktop, roamwise, home, args)
        check(got[0] == 1 and "not running" in got[2],
              f"roamwise {' '.join(args)} with none running: {got}")
    got = run_cli(desktop, roamwise, home, ["--version"])
    check(got[0] == 0 and got[1].startswith(f"roamwise {version}\n")
          and "License GPL-3.0-or-later" in got[1] and got[2] == "", f"--version: {got}")
    got = run_cli(desktop, roamwise, home, ["--help"])
    check(got[0] == 0 and "export" in got[1] and "--pointer" in got[1], f"--help: {got}")

    # A good import: the larger value of each day. The history is the user's
    # alone (0600), and so is the copy kept of it.
    good = os.path.join(desktop.dir, "good.csv")
    with open(good, "w") as f:
        f.write(f"day,meters\n{OLD_DAY},900.5\n2026-10-15,42\n{today},1\n")
    before = read_bytes(path)
    os.chmod(path, 0o600)
    got = run_cli(desktop, roamwise, home, ["import", good])
    with open(path) as f:
        days = json.load(f)["metersByDay"]
    check(days == {OLD_DAY: 900.5, "2026-10-15": 42, today: saved}, f"after import: {days}")
    (kept,) = glob.glob(os.path.join(os.path.dirname(path), "defaults-before-import-*.json"))
    check(read_bytes(kept) == before, "the copy kept before the import is not the history before")
    check(os.stat(kept).st_mode & 0o777 == 0o600,
          f"the copy of a private history is {oct(os.stat(kept).st_mode & 0o777)}")
    check(got == (0, f"The history before the import is kept in {kept}\nImported 3 days of daily "
                     f"totals and 0 days of hourly figures from {good}\n", ""),
          f"import of a good file: {got}")

    # Refused imports: each named on stderr with exit code 1, nothing written and no
    # copy left, in memory well under the size of the largest file (a run under
    # the sanitizers peaks at a quarter of it). The far day lies two days ahead,
    # so that no midnight during the run makes it today; the large files are
    # sparse, NUL bytes the disk does not hold.
    far = CLOCK.day(2)
    big = 256 << 20
    fifo = os.path.join(desktop.dir, "import.fifo")
    os.mkfifo(fifo)
    refused = [  # (name, file, what stderr says)
        ("a bad key", write_file(desktop, json.dumps({"metersByDay": {OLD_DAY: 5000,
                                                                      "last tuesday": 3}})),
         "last tuesday"),
        # Echoed with its escapes made "?": the terminal's title stays its own.
        ("a key with escapes", write_file(desktop, json.dumps({"metersByDay": {
            "\x1b]0;owned\x07": 3}}, ensure_ascii=False)), '"metersByDay.?]0;owned?": not a day'),
        ("a line with escapes", write_file(desktop, "day,meters\n\x1b[2J,1\n"),
         '"?[2J" is not a day'),
        ("a day after today", write_file(desktop, f"day,meters\n{OLD_DAY},5000\n{far},1\n"),
         f"line 3: {far} is after today"),
        ("an hour after today", write_file(desktop, json.dumps({"metersByHour": {far: [0, 1]}})),
         f'key "metersByHour.{far}": after today'),
        ("NUL bytes", write_file(desktop, "", big), "line 1: expected the header"),
        ("a header, then NUL bytes", write_file(desktop, f"day,meters\n{OLD_DAY},5000\n", big),
         "line 3: longer than 1024 characters"),
        ("a pipe", fifo, "is a pipe, not a file"),
        ("a device", "/dev/zero", "is a device, not a file"),
        ("a folder", desktop.dir, "is a folder, not a file"),
    ]
    before = read_bytes(path)
    peaks = []
    for name, target, named in refused:
        code, out, err, peak = run_measured(desktop, roamwise, home, ["import", target])
        check(code == 1 and named in err and out == "" and "\x1b" not in err,
              f"import of {name}: exit {code}, stdout {out!r}, stderr {err!r}; expected {named!r}")
        check(peak < big * 5 // 8, f"import of {name} took {peak >> 20} MiB")
        check(read_bytes(path) == before, f"a refused import ({name}) changed the history")
        check(len(glob.glob(os.path.join(os.path.dirname(path), "defaults-before-import-*")))
              == 1, f"a refused import ({name}) left a copy")
        peaks.append(peak)
    notes.append(f"{len(refused)} imports refused, each named, at most {max(peaks) >> 20} MiB "
                 f"with {big >> 20} MiB files")

    # What import says, in the interface's language: (lang, days of daily totals,
    # days of hourly figures, the line on the copy kept, the line on the import).
    said = [
        ("ru", 21, 0, "История до импорта сохранена в ",
         "Импортировано из {}: дневные итоги за 21 день, почасовые данные за 0 дней"),
        ("ru", 1, 2, "История до импорта сохранена в ",
         "Импортировано из {}: дневные итоги за 1 день, почасовые данные за 2 дня"),
        ("en", 1, 2, "The history before the import is kept in ",
         "Imported 1 day of daily totals and 2 days of hourly figures from {}"),
        ("en", 22, 1, "The history before the import is kept in ",
         "Imported 22 days of daily totals and 1 day of hourly figures from {}"),
    ]
    for lang, day_count, hour_count, kept_line, import_line in said:
        set_lang(path, lang)
        table = os.path.join(desktop.dir, f"table-{lang}-{day_count}-{hour_count}.json")
        with open(table, "w") as f:
            json.dump({"metersByDay": {f"2026-08-{d:02}": 1.5 for d in range(1, day_count + 1)},
                       "metersByHour": {f"2026-08-{d:02}": [0.5] * 24
                                        for d in range(1, hour_count + 1)}}, f)
        code, out, err = run_cli(desktop, roamwise, home, ["import", table])
        lines = out.split("\n")
        check(code == 0 and len(lines) == 3 and lines[0].startswith(kept_line)
              and os.path.isfile(lines[0][len(kept_line):])
              and lines[1] == import_line.format(table) and lines[2] == "",
              f"import in {lang}: exit {code}, stdout {out!r}, stderr {err!r}; expected "
              f"{kept_line!r}... and {import_line.format(table)!r}")
    set_lang(path, "en")

    # Round trip, in both formats.
    for form in ("json", "csv"):
        first = run_cli(desktop, roamwise, home, ["export", "--format", form])
        exported = os.path.join(desktop.dir, f"export.{form}")
        with open(exported, "w") as f:
            f.write(first[1])
        time.sleep(1.1)  # a new second: a copy of its own
        check(run_cli(desktop, roamwise, home, ["import", exported])[0] == 0, "import of export")
        again = run_cli(desktop, roamwise, home, ["export", "--format", form])
        check(first[0] == 0 and again == first, f"{form} round trip: {first} then {again}")
    notes.append(f"none running: import merged {days}; {len(said)} reports; round trips equal")

    # 5. The follower started with none running goes on across starts, quits and
    # a replacement.
    title = "%.2f km\n" % (saved / 1000)
    try:
        program = start_program(desktop, roamwise, home, "started")
        got = next_line(follower, title)
        check(got == title, f"--follow printed {got!r} once Roamwise started, not {title!r}")
        check(run_cli(desktop, roamwise, home, ["quit"])[0] == 0, "roamwise quit failed")
        got = next_line(follower, "an empty line")
        check(got == "\n", f"--follow printed {got!r} when Roamwise quit, not an empty line")
        check(program.wait(timeout=30) == 0, f"exit code {program.returncode} after quit")
        program = start_program(desktop, roamwise, home, "restarted")
        got = next_line(follower, title)
        check(got == title, f"--follow printed {got!r} after a restart, not {title!r}")

        # Another build takes over without a quit in between; the follower may or
        # may not see the name without an owner on the way.
        metres = float(run_cli(desktop, roamwise, home, ["today"])[1])
        other = os.path.join(desktop.dir, "other build", "roamwise")
        os.makedirs(os.path.dirname(other))
        shutil.copy2(roamwise, other)
        with desktop.log("other.log") as log:
            answer, replacement = first_answer(desktop, lambda: desktop.spawn(
                [other], env=desktop.program_env(home), stdout=log, stderr=log))
        check(isinstance(answer, float) and abs(answer - metres) < 0.01,
              f"TodayMeters the instant another build owned the name: {answer!r}, the "
              f"replaced copy had {metres} m")
        check(program.wait(timeout=30) == 0, f"the replaced copy ended with {program.returncode}")
        got = next_line(follower, title)
        if got == "\n":
            got = next_line(follower, title)
        check(got == title, f"--follow printed {got!r} after the replacement, not {title!r}")
        check(replacement.poll() is None, "the other build did not stay")
    finally:
        follower.send_signal(signal.SIGTERM)
        follower.wait(timeout=10)
    check(follower.returncode == 0, f"--follow ended with {follower.returncode} on SIGTERM")
    notes.append(f"--follow across restarts: '', {title.strip()}, '', {title.strip()}, "
                 f"{title.strip()}; TodayMeters at once after a replacement: {answer}")

    # 6. The session ends with its bus: a follower left behind ends too.
    follower = subprocess.Popen([roamwise, "title", "--follow"], env=desktop.program_env(home),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
    check(next_line(follower, title) == title, "--follow did not start with the title")
    desktop.bus.terminate()
    try:
        code = follower.wait(timeout=30)
    except subprocess.TimeoutExpired:
        follower.kill()
        raise Failure("--follow ran on for 30 s after the session bus had gone")
    said = follower.stderr.read().decode()
    check(code == 1 and "session bus has gone" in said,
          f"--follow ended with {code} ({said.strip()!r}) when the bus went")
    notes.append("--follow ends (1) when the session bus goes")
    return notes


def main():
    roamwise, xmove = (os.path.abspath(p) for p in sys.argv[1:3])
    return run_test("e2e cli", 380, lambda desktop: body(desktop, roamwise, xmove, sys.argv[3]),
                    monitors=BIG)


if __name__ == "__main__":
    sys.exit(main())
