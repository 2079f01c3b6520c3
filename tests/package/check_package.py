#!/usr/bin/python3
"""Checks a built Roamwise Debian package, then runs the program it holds.

usage: check_package.py ROAMWISE_DEB

1. The files: the program, its libraries and both modules in the private library
   folder, the desktop entry, the AppStream metadata, the icon in every size, the
   udev rule, the GNOME Shell extension (in the form its metadata's shells and
   this release's load) and the documents; nothing outside /usr.
2. The control fields: Depends names the Qt libraries (found by dpkg-shlibdeps,
   also in the modules), the QML modules and the Wayland platform plugin, and
   none of our own libraries; the changelog and the metadata name the package's
   version.
3. lintian reports no error and no warning; appstreamcli and desktop-file-validate accept the
   shipped metadata and desktop entry; the shell extension's form is the one its
   metadata's shells load.
4. The package unpacked into a scratch folder (dpkg -x) runs on a private Xvfb and
   session bus with private home folders, using its own libraries and modules:
   the pointer moves, TodayMeters goes above 0 on the bus, and after SIGTERM the
   metres are in defaults.json.
Python standard library only.
"""

import gzip
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from xdesktop import BUS_NAME, Failure, run_test  # noqa: E402

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
PRIVATE_LIBRARIES = ["libroamwise_platform.so", "libroamwise_logic.so", "libroamwise_bubble.so"]
MODULES = ["libroamwise-windows.so", "libroamwise-devices.so"]
# What Qt loads by name at run time, which dpkg-shlibdeps cannot see.
RUNTIME_PACKAGES = ["qml6-module-qtquick", "qml6-module-qtquick-window",
                    "qml6-module-qtqml-workerscript", "qt6-wayland"]
# Linked by the program (core, gui, and xcb's RECORD for the pointer on X11) and
# only by the windows module (quick), and only by the devices module (libinput):
# Depends must cover the modules too.
LINKED_PACKAGES = ["libqt6core6", "libqt6gui6", "libxcb-record0", "libqt6quick6", "libinput10"]
METAINFO = "usr/share/metainfo/app.roamwise.Roamwise.metainfo.xml"
DESKTOP = "usr/share/applications/app.roamwise.Roamwise.desktop"
EXTENSION = "usr/share/gnome-shell/extensions/roamwise@roamwise.app"
READY_SECONDS = 60
EXIT_SECONDS = 30
MODULE_SECONDS = 30
WHOLE_RUN_SECONDS = 150


def tool(argv, check=True):
    done = subprocess.run(argv, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done


def multiarch():
    return tool(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()


def expected_files():
    libdir = f"usr/lib/{multiarch()}/roamwise"
    files = ["usr/bin/roamwise", DESKTOP, METAINFO,
             "usr/lib/udev/rules.d/70-roamwise-pointer.rules",
             "usr/share/icons/hicolor/scalable/apps/roamwise.svg",
             "usr/share/doc/roamwise/copyright", "usr/share/doc/roamwise/changelog.gz",
             "usr/share/man/man1/roamwise.1.gz",
             "usr/share/bash-completion/completions/roamwise",
             "usr/share/zsh/vendor-completions/_roamwise",
             "usr/share/fish/vendor_completions.d/roamwise.fish",
             "usr/share/lintian/overrides/roamwise",
             f"{EXTENSION}/extension.js", f"{EXTENSION}/metadata.json"]
    files += [f"{libdir}/{name}" for name in PRIVATE_LIBRARIES + MODULES]
    files += [f"usr/share/icons/hicolor/{n}x{n}/apps/roamwise.png" for n in ICON_SIZES]
    return files


def check_files(deb):
    listed = set()
    for line in tool(["dpkg-deb", "-c", deb]).stdout.splitlines():
        # "-rw-r--r-- root/root 1234 2026-12-16 12:00 ./usr/bin/roamwise[ -> target]"
        path = line.split(None, 5)[5].split(" -> ")[0]
        listed.add(path.removeprefix("./").rstrip("/"))
    problems = [f"missing: /{path}" for path in expected_files() if path not in listed]
    problems += [f"outside /usr: /{path}" for path in sorted(listed)
                 if path and path != "usr" and not path.startswith("usr/")]
    if problems:
        raise Failure("package contents:\n" + "\n".join(problems))
    return f"files: {len(listed)} entries, all {len(expected_files())} expected present"


def field(deb, name):
    return tool(["dpkg-deb", "-f", deb, name]).stdout.strip()


def check_depends(deb):
    depends = field(deb, "Depends")
    names = {re.match(r"\s*([a-z0-9][a-z0-9.+-]*)", alternative).group(1)
             for relation in depends.split(",") for alternative in relation.split("|")}
    # Debian 13 renamed libraries whose interface holds a time_t (libqt6core6t64):
    # either name stands for the library.
    problems = [f"Depends lacks {name}" for name in LINKED_PACKAGES + RUNTIME_PACKAGES
                if name not in names and name + "t64" not in names]
    problems += [f"Depends names our own {name}" for name in names if "roamwise" in name]
    if problems:
        raise Failure("\n".join(problems) + f"\nDepends: {depends}")
    return f"Depends: {depends}"


def check_versions(deb, root):
    version = field(deb, "Version")
    with gzip.open(os.path.join(root, "usr/share/doc/roamwise/changelog.gz"), "rt") as f:
        top = f.readline()
    with open(os.path.join(root, METAINFO)) as f:
        release = re.search(r'<release version="([^"]*)"', f.read())
    problems = []
    if not top.startswith(f"roamwise ({version}) "):
        problems.append(f"changelog starts with {top.strip()!r}, package version is {version}")
    if not release or release.group(1) != version:
        problems.append(f"metainfo's first release is {release and release.group(1)}, "
                        f"package version is {version}")
    if problems:
        raise Failure("\n".join(problems))
    return f"version {version} in control, changelog and metainfo"


def png_size_and_colours(path):
    """Width, height and the number of distinct RGBA pixel values of an 8-bit RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG")
    chunks, pos = {}, 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.setdefault(kind, []).append(data[pos + 8:pos + 8 + length])
        pos += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][0][:10])
    if (depth, colour) != (8, 6):
        raise Failure(f"{path}: bit depth {depth}, colour type {colour}; expected 8-bit RGBA")
    raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    pixels = {row[i:i + 4] for row in rows for i in range(0, stride, 4)}
    return width, height, len(pixels)


def check_icons(root):
    notes = []
    for n in ICON_SIZES:
        width, height, colours = png_size_and_colours(
            os.path.join(root, f"usr/share/icons/hicolor/{n}x{n}/apps/roamwise.png"))
        if (width, height) != (n, n):
            raise Failure(f"the {n}x{n} icon is {width}x{height}")
        # A drawn icon has its tile, its figure and smoothed edges; a blank or
        # flat one has one or two pixel values.
        if colours < 8:
            raise Failure(f"the {n}x{n} icon has only {colours} distinct pixels")
        notes.append(f"{n}:{colours}")
    return "icons: sizes right, distinct pixel values " + " ".join(notes)


def check_lintian(deb):
    done = tool(["lintian", "--tag-display-limit", "0", "--display-info", deb], check=False)
    lines = [line for line in done.stdout.splitlines() if line.strip()]
    # Exit code 1 is an error tag, 2 lintian's own failure. Warnings fail too: each
    # is something a maintainer would fix. What may stay is information (I:): the
    # ".comment" section CPack's strip leaves, and "no fortify functions", which
    # lintian infers from the symbols a binary happens to import.
    if done.returncode != 0 or any(line.startswith(("E:", "W:")) for line in lines):
        raise Failure("lintian:\n" + done.stdout + done.stderr)
    return "lintian: no errors, no warnings" + "".join(f"\n  {line}" for line in lines)


def check_metadata(root):
    tool(["appstreamcli", "validate", "--no-net", os.path.join(root, METAINFO)])
    done = tool(["desktop-file-validate", os.path.join(root, DESKTOP)])
    # desktop-file-validate exits 0 on warnings; the entry must have none either.
    if done.stdout.strip():
        raise Failure("desktop-file-validate:\n" + done.stdout)
    return "appstreamcli validate and desktop-file-validate: accepted"


def check_extension(root):
    """The shell extension is in the one form the shells its metadata names load:
    ES modules from GNOME 45, imports before; a shell refuses the other."""
    folder = os.path.join(root, EXTENSION)
    with open(os.path.join(folder, "metadata.json"), encoding="utf-8") as f:
        metadata = json.load(f)
    with open(os.path.join(folder, "extension.js"), encoding="utf-8") as f:
        code = f.read()
    versions = [int(v.split(".")[0]) for v in metadata.get("shell-version", [])]
    if metadata.get("uuid") != "roamwise@roamwise.app" or not versions:
        raise Failure(f"extension metadata: {metadata}")
    modules = "export default class" in code
    if any((v >= 45) != modules for v in versions):
        raise Failure(f"extension in the {'modules' if modules else 'imports'} form for "
                      f"GNOME {versions}")
    release = tool(["sh", "-c", ". /etc/os-release && echo $VERSION_ID"]).stdout.strip()
    # Debian 12 has GNOME 43, Debian 13 GNOME 48.
    wanted = {"12": False, "13": True}.get(release)
    if wanted is not None and wanted != modules:
        raise Failure(f"Debian {release}'s shell does not load the form the package has")
    return f"shell extension: the {'modules' if modules else 'imports'} form, GNOME {versions}"


def bus_number(desktop, name):
    """A double property of the running program, or None while it does not answer."""
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                           "/app/roamwise/Roamwise", "org.freedesktop.DBus.Properties.Get",
                           "string:app.roamwise.Roamwise", f"string:{name}"],
                          env=desktop.tool_env(), capture_output=True, text=True, timeout=10)
    found = re.search(r"variant\s+double\s+(\S+)", done.stdout)
    return float(found.group(1)) if done.returncode == 0 and found else None


def mapped_roamwise_files(pid):
    """The program's own files it has mapped: those named roamwise (the test's own
    folders are too, and what the desktop's libraries map there, dconf's database
    among them, is not the program's)."""
    with open(f"/proc/{pid}/maps") as f:
        paths = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
    return {path for path in paths if "roamwise" in os.path.basename(path)}


def run_unpacked(deb):
    """Unpacks the package into a scratch root and runs the program from there."""
    scratch = tempfile.mkdtemp(prefix="roamwise-root-")
    try:
        root = os.path.join(scratch, "root")
        tool(["dpkg", "-x", deb, root])
        # The program finds its libraries through its RUNPATH ($ORIGIN), and its
        # modules relative to itself before the folder it was installed to: both
        # inside this root.
        program = os.path.join(root, "usr/bin/roamwise")
        return run_test("package run", WHOLE_RUN_SECONDS,
                        lambda desktop: run_program(desktop, program, root))
    finally:
        shutil.rmtree(scratch)


def run_program(desktop, program, root):
    env = desktop.program_env()
    for name in ("LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "QML_IMPORT_PATH", "QML2_IMPORT_PATH"):
        env.pop(name, None)
    with desktop.log("roamwise.log") as log:
        process = desktop.spawn([program], env=env, stdout=log, stderr=log)
    desktop.wait_until_counting(process, READY_SECONDS)
    desktop.run_tool(["xdotool", "mousemove", "200", "200"])
    time.sleep(0.5)
    for _ in range(20):
        desktop.run_tool(["xdotool", "mousemove_relative", "--", "25", "15"])
        time.sleep(0.02)
    deadline = time.monotonic() + 20
    today = bus_number(desktop, "TodayMeters")
    while not today or today <= 0:
        if time.monotonic() > deadline:
            raise Failure(f"TodayMeters is {today} after the pointer moved")
        time.sleep(0.2)
        today = bus_number(desktop, "TodayMeters")

    # The windows module loads with the first window: it and the linked libraries
    # must come from this root, not from an installed copy or a build tree.
    desktop.run_tool(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                      "/app/roamwise/Roamwise", "app.roamwise.Roamwise.ShowChart"])
    deadline = time.monotonic() + MODULE_SECONDS
    while not any(path.endswith("/libroamwise-windows.so")
                  for path in mapped_roamwise_files(process.pid)):
        if process.poll() is not None or time.monotonic() > deadline:
            raise Failure("the windows module was not loaded after ShowChart")
        time.sleep(0.2)
    mapped = mapped_roamwise_files(process.pid)
    strays = [path for path in mapped if not path.startswith(root + "/")]
    if strays:
        raise Failure("mapped from outside the unpacked package:\n" + "\n".join(strays))
    for name in PRIVATE_LIBRARIES + ["libroamwise-windows.so"]:
        if not any(os.path.basename(path) == name for path in mapped):
            raise Failure(f"{name} is not mapped; mapped: {sorted(mapped)}")

    process.send_signal(signal.SIGTERM)
    try:
        code = process.wait(timeout=EXIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure(f"still running {EXIT_SECONDS} s after SIGTERM")
    if code != 0:
        raise Failure(f"exit code {code} after SIGTERM")
    path = os.path.join(env["XDG_CONFIG_HOME"], "Roamwise", "defaults.json")
    try:
        with open(path) as f:
            days = json.load(f).get("metersByDay", {})
    except (OSError, ValueError) as error:
        raise Failure(f"{path}: {error}")
    saved = sum(v for v in days.values() if isinstance(v, (int, float)))
    if saved < today:
        raise Failure(f"defaults.json holds {saved} m, the bus said {today} m")
    return [f"run: TodayMeters {today:.6f} m on the bus, {saved:.6f} m saved; "
            f"{len(mapped)} roamwise files mapped, all from the unpacked root"]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    deb = os.path.abspath(sys.argv[1])
    notes = []
    try:
        notes.append(check_files(deb))
        notes.append(check_depends(deb))
        with tempfile.TemporaryDirectory(prefix="roamwise-deb-") as root:
            tool(["dpkg", "-x", deb, root])
            notes.append(check_versions(deb, root))
            notes.append(check_icons(root))
            notes.append(check_metadata(root))
            notes.append(check_extension(root))
        notes.append(check_lintian(deb))
    except Failure as failure:
        print("\n".join(notes))
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    print("\n".join(notes), flush=True)
    code = run_unpacked(deb)
    if code == 0:
        print(f"{os.path.basename(deb)}: PASS")
    return code


if __name__ == "__main__":
    sys.exit(main())
