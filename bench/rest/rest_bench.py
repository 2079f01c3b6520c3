#!/usr/bin/python3
"""What a tray program costs while it sits in the tray: start time, memory, wake-ups.

On a private Xvfb and a private session bus, with trayer as the tray host, each
subject is measured the same way:

  start to tray   from just before exec until trayer has embedded the subject's
                  icon window: the window, reparented into trayer's panel, is
                  viewable. Seen by polling `xwininfo -root -tree` (and
                  `xwininfo -id` for the map state) every POLL_SECONDS, so a
                  figure is late by up to one poll and one xwininfo run. This is
                  the host's own view of the icon, not the subject's claim of
                  having shown it; it is the moment the icon can be painted.
                  Median (and range) of --starts fresh starts, each with a fresh
                  trayer. "n/a" when no icon arrives within --tray-timeout.
  memory          VmRSS, and RssAnon (the private heap: what the program itself
                  allocated, as opposed to shared library pages), from
                  /proc/PID/status, 5 s after the icon arrived.
  wake-ups        voluntary + involuntary context switches of all its threads
                  (/proc/PID/task/*/status) over --rest-seconds with nothing
                  moving: every wake-up ends in a voluntary switch when the thread
                  sleeps again, and involuntary ones count preemptions. Summed
                  over threads because /proc/PID/status counts the main thread
                  only, and Qt reads the X connection on a thread of its own.
                  CPU (user + system) over the same time beside it.

Subjects: the bare Qt tray program (bare_tray: QApplication, a QSystemTrayIcon
with a plain icon, nothing else), then roamwise, then roamwise-sni: roamwise again
with a stand-in StatusNotifierWatcher and label-showing host on the bus
(tests/e2e/sniwatcher.py, fresh for each start, beside trayer), so that it shows
its own StatusNotifierItem instead of the XEmbed icon. Its "start to tray" ends
when that host has read the item's label. Each subject gets its own HOME,
XDG_CONFIG_HOME and XDG_DATA_HOME. For the first two the session bus has no
watcher, so they dock through XEmbed, which is what trayer speaks. Ratios are
against the bare program measured in the same run.

usage: rest_bench.py [--roamwise PATH] [--bare PATH] [--starts 5]
                     [--rest-seconds 60] [--tray-timeout 15] [--screenshots DIR]
"""

import argparse
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import time

# No bytecode cache beside the sources.
sys.dont_write_bytecode = True

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from xdesktop import Desktop, Failure  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
POLL_SECONDS = 0.01
HOST_READY_SECONDS = 20
MEMORY_AFTER_SECONDS = 5
EXIT_SECONDS = 30
TRAYER = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
          "--height", "32", "--SetDockType", "true"]

# One window of `xwininfo -root -tree`: indentation, id, name, class list, size.
TREE_LINE = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*?)\)\s+'
                       r'(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')


def windows(desktop):
    """Every window under the root as (depth, id, name, classes, geometry), in tree order."""
    out = desktop.run_tool(["xwininfo", "-root", "-tree"])
    found = []
    for line in out.splitlines():
        m = TREE_LINE.match(line)
        if not m:
            continue
        indent, wid, name, classes, w, h, x, y = m.groups()
        found.append((len(indent), wid, name or "", re.findall(r'"([^"]*)"', classes),
                      (int(w), int(h), int(x), int(y))))
    return found


def host_and_icons(desktop):
    """trayer's panel window, and the client windows embedded under it."""
    tree = windows(desktop)
    top_depth = min((d for d, *_ in tree), default=0)
    for i, (depth, wid, name, classes, _) in enumerate(tree):
        if depth != top_depth or "trayer" not in classes or name != "panel":
            continue
        icons = []
        for sub_depth, sub_id, _, sub_classes, geometry in tree[i + 1:]:
            if sub_depth <= depth:
                break
            # trayer's own sockets carry no class; an embedded client's window does.
            if sub_classes and "trayer" not in sub_classes:
                icons.append((sub_id, sub_classes, geometry))
        return wid, icons
    return None, []


def viewable(desktop, wid):
    try:
        return "IsViewable" in desktop.run_tool(["xwininfo", "-id", wid])
    except Failure:
        return False  # gone between the two looks


def start_host(desktop, tag):
    with desktop.log(f"trayer-{tag}.err") as err:
        host = desktop.spawn(TRAYER, env=desktop.tool_env(), stdout=subprocess.DEVNULL,
                             stderr=err)
    deadline = time.monotonic() + HOST_READY_SECONDS
    while host_and_icons(desktop)[0] is None:
        if host.poll() is not None:
            raise Failure(f"trayer exited ({host.returncode})")
        if time.monotonic() > deadline:
            raise Failure(f"trayer showed no panel in {HOST_READY_SECONDS} s")
        time.sleep(0.05)
    # The panel is mapped just after the tray selection is taken; give it a moment
    # so that no subject waits for a manager.
    time.sleep(0.3)
    return host


def start_sni_host(desktop, tag):
    """A stand-in watcher and host; (process, the file it logs items to)."""
    log_path = os.path.join(desktop.dir, f"sni-{tag}.jsonl")
    with desktop.log(f"sni-{tag}.err") as err:
        host = desktop.spawn([sys.executable, os.path.join(ROOT, "tests", "e2e", "sniwatcher.py"),
                              log_path], env=desktop.tool_env(), stderr=err)
    deadline = time.monotonic() + HOST_READY_SECONDS
    while not desktop.bus_has_owner("org.kde.StatusNotifierWatcher"):
        if host.poll() is not None or time.monotonic() > deadline:
            raise Failure("the stand-in StatusNotifierWatcher did not start")
        time.sleep(0.05)
    return host, log_path


def sni_labelled(log_path, pid):
    """Whether the stand-in host has read the label of the item of process pid."""
    service = f"org.kde.StatusNotifierItem-{pid}-1"
    try:
        with open(log_path, encoding="utf-8") as f:
            return any(json.loads(line).get("event") == "label" and
                       json.loads(line).get("service") == service for line in f if line.strip())
    except FileNotFoundError:
        return False


def stop(process, name):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise Failure(f"{name} still running {EXIT_SECONDS} s after SIGTERM")
    return process.returncode


def launch(desktop, name, argv, tag, tray_timeout, sni_log=None):
    """Starts the subject; returns (process, seconds to the tray or None, icon).
    With sni_log, the tray is the stand-in StatusNotifierItem host logging there."""
    env = desktop.program_env(home_name="home-" + name)
    with desktop.log(f"{name}-{tag}.out") as out, desktop.log(f"{name}-{tag}.err") as err:
        started = time.monotonic()
        process = desktop.spawn(argv, env=env, stdout=out, stderr=err)
    deadline = started + tray_timeout
    while time.monotonic() < deadline:
        if sni_log:
            if sni_labelled(sni_log, process.pid):
                return process, time.monotonic() - started, ("sni", [], (0, 0, 0, 0))
            if process.poll() is not None:
                raise Failure(f"{name} exited ({process.returncode}) before reaching the tray")
            time.sleep(POLL_SECONDS)
            continue
        _, icons = host_and_icons(desktop)
        seen = time.monotonic()
        for wid, classes, geometry in icons:
            if viewable(desktop, wid):
                return process, seen - started, (wid, classes, geometry)
        if process.poll() is not None:
            raise Failure(f"{name} exited ({process.returncode}) before reaching the tray")
        time.sleep(POLL_SECONDS)
    return process, None, None


def status(pid):
    """The fields of /proc/PID/status, values as strings."""
    with open(f"/proc/{pid}/status") as f:
        return dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)


def kib(value):
    return int(value.split()[0])


def thread_switches(pid):
    """Context switches per thread: {tid: (name, voluntary + involuntary)}."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            s = status(f"{pid}/task/{tid}")
        except FileNotFoundError:
            continue  # ended since the listing
        counts[tid] = (s["Name"], int(s["voluntary_ctxt_switches"]) +
                       int(s["nonvoluntary_ctxt_switches"]))
    return counts


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(desktop, name, argv, args, sni=False):
    # Start time: several fresh starts, each on a fresh host.
    times = []
    for n in range(args.starts):
        host = start_host(desktop, f"{name}-{n}")
        sni_host, sni_log = start_sni_host(desktop, f"{name}-{n}") if sni else (None, None)
        process, seconds, _ = launch(desktop, name, argv, f"start{n}", args.tray_timeout,
                                     sni_log)
        stop(process, name)
        stop(host, "trayer")
        if sni_host:
            stop(sni_host, "sniwatcher")
        if seconds is None:
            break  # no tray icon: waiting again would only repeat the timeout
        times.append(seconds)

    # Rest: one more start, left alone.
    host = start_host(desktop, f"{name}-rest")
    sni_host, sni_log = start_sni_host(desktop, f"{name}-rest") if sni else (None, None)
    process, seconds, icon = launch(desktop, name, argv, "rest", args.tray_timeout, sni_log)
    if seconds is not None:
        times.append(seconds)
    time.sleep(MEMORY_AFTER_SECONDS)
    if process.poll() is not None:
        raise Failure(f"{name} exited ({process.returncode}) while at rest")
    memory = status(process.pid)
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
        desktop.run_tool(["import", "-window", "root",
                          os.path.join(args.screenshots, f"rest-{name}.png")])

    before = thread_switches(process.pid)
    cpu_before = cpu_seconds(process.pid)
    time.sleep(args.rest_seconds)
    after = thread_switches(process.pid)
    cpu = cpu_seconds(process.pid) - cpu_before
    per_thread = {}
    for tid, (thread, count) in after.items():
        delta = count - before.get(tid, (thread, 0))[1]
        per_thread[thread] = per_thread.get(thread, 0) + delta
    exit_code = stop(process, name)
    stop(host, "trayer")
    if sni_host:
        stop(sni_host, "sniwatcher")

    return {
        "name": name,
        "times": times,
        "icon": icon,
        "rss": kib(memory["VmRSS"]) / 1024,
        "anon": kib(memory["RssAnon"]) / 1024,
        "threads": int(memory["Threads"]),
        "wakeups": sum(per_thread.values()),
        "per_thread": per_thread,
        "cpu_ms": 1000 * cpu,
        "exit": exit_code,
    }


def exit_text(code):
    # bare_tray keeps the default action for SIGTERM; roamwise catches it and saves.
    if code is not None and code < 0:
        return signal.Signals(-code).name
    return str(code)


def ratio(value, floor):
    if value is None or floor is None or floor == 0:
        return "n/a"
    return f"{value / floor:.2f}"


def table(rows, rest_seconds):
    bare = rows[0]
    bare_start = statistics.median(bare["times"]) if bare["times"] else None
    lines = [f"{'subject':<13}{'start ms':>10}{'range':>13}{'x bare':>8}{'RSS MiB':>9}"
             f"{'x bare':>8}{'anon MiB':>10}{'x bare':>8}{'threads':>9}"
             f"{'wake-ups':>10}{'x bare':>8}{'CPU ms':>8}{'exit':>9}"]
    for r in rows:
        if r["times"]:
            start = statistics.median(r["times"])
            start_text = f"{1000 * start:.0f}"
            span = f"{1000 * min(r['times']):.0f}..{1000 * max(r['times']):.0f}"
        else:
            start, start_text, span = None, "n/a", "-"
        lines.append(f"{r['name']:<13}{start_text:>10}{span:>13}{ratio(start, bare_start):>8}"
                     f"{r['rss']:>9.1f}{ratio(r['rss'], bare['rss']):>8}"
                     f"{r['anon']:>10.1f}{ratio(r['anon'], bare['anon']):>8}"
                     f"{r['threads']:>9}{r['wakeups']:>10}"
                     f"{ratio(r['wakeups'], bare['wakeups']):>8}{r['cpu_ms']:>8.0f}"
                     f"{exit_text(r['exit']):>9}")
    lines.append("")
    lines.append(f"start: median of {len(bare['times'])} and {len(rows[-1]['times'])} starts; "
                 f"wake-ups and CPU over {rest_seconds:g} s at rest, by thread:")
    for r in rows:
        busy = sorted(r["per_thread"].items(), key=lambda kv: -kv[1])
        detail = ", ".join(f"{thread} {count}" for thread, count in busy)
        icon = ("no icon" if r["icon"] is None else
                "StatusNotifierItem" if r["icon"][0] == "sni" else
                "icon window {}x{}".format(*r["icon"][2][:2]))
        lines.append(f"  {r['name']:<13}{detail}  ({icon})")
    return "\n".join(lines)


def main():
    build = os.path.join(ROOT, "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--roamwise", default=os.path.join(build, "main", "roamwise"))
    parser.add_argument("--bare", default=os.path.join(build, "bench", "rest", "bare_tray"))
    parser.add_argument("--starts", type=int, default=5, help="fresh starts timed per subject")
    parser.add_argument("--rest-seconds", type=float, default=60)
    parser.add_argument("--tray-timeout", type=float, default=15)
    parser.add_argument("--screenshots", help="folder for a screenshot of each subject at rest")
    args = parser.parse_args()
    for path in (args.roamwise, args.bare):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable; build the release preset first")

    subjects = [("bare", [args.bare], False), ("roamwise", [args.roamwise], False),
                ("roamwise-sni", [args.roamwise], True)]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    print(f"{os.cpu_count()} cores; tray host: {' '.join(TRAYER)}", flush=True)
    try:
        with Desktop() as desktop:
            try:
                rows = [measure(desktop, name, argv, args, sni) for name, argv, sni in subjects]
                print(table(rows, args.rest_seconds), flush=True)
            except Exception:
                desktop.dump_logs()
                raise
    except Failure as failure:
        print(f"rest_bench: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
