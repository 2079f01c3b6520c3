#!/usr/bin/python3
"""A desktop where nothing shows the tray item: no StatusNotifierItem watcher on
the session bus, no XEmbed tray on the Xvfb, and a stand-in notification server
(notifyserver.py).

usage: test_notray.py ROAMWISE

1. Some seconds after the first start, one line on stderr and one desktop
   notification say that nothing shows the item, and how to see the figures
   meanwhile.
2. Started again in the same home: the line on stderr again, no second
   notification.
"""

import json
import os
import signal
import sys
import time

sys.dont_write_bytecode = True

from test_shell import check, start, wait_exit, wait_ready  # noqa: E402
from xdesktop import run_test  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The program waits 8 s for a tray to show up; then a moment for the call.
NOTICE_SECONDS = 12
LINE = "roamwise: Roamwise is counting, but no tray on this desktop shows today's distance."


def notifications(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [json.loads(line) for line in f if line.startswith("{\"app_name\"")]


def one_start(desktop, roamwise, name, notify_log, before):
    program = start(desktop, roamwise, "notray", name)
    wait_ready(desktop, program)
    deadline = time.monotonic() + NOTICE_SECONDS
    log_path = os.path.join(desktop.dir, name + ".log")
    while LINE not in open(log_path, errors="replace").read():
        check(time.monotonic() < deadline, f"no line on stderr within {NOTICE_SECONDS} s")
        time.sleep(0.2)
    time.sleep(1)
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "SIGTERM")
    return notifications(notify_log)[before:]


def body(desktop, roamwise):
    notify_log = os.path.join(desktop.dir, "notify.jsonl")
    with desktop.log("notifyserver.err") as err:
        desktop.spawn([sys.executable, os.path.join(HERE, "notifyserver.py"), notify_log],
                      env=desktop.tool_env(), stderr=err)
    deadline = time.monotonic() + 10
    while not desktop.bus_has_owner("org.freedesktop.Notifications"):
        check(time.monotonic() < deadline, "the stand-in notification server did not start")
        time.sleep(0.1)

    first = one_start(desktop, roamwise, "notray-1", notify_log, 0)
    check(len(first) == 1, f"first start: notifications {first}")
    notice = first[0]
    check(notice["app_name"] == "Roamwise" and "roamwise title --follow" in notice["body"]
          and notice["hints"].get("transient") is None, f"the notice: {notice}")
    again = one_start(desktop, roamwise, "notray-2", notify_log, 1)
    check(again == [], f"second start: notifications {again}")
    return [f"no tray: the notice once ({notice['body'][:60]!r}…), stderr each start"]


def main():
    roamwise = os.path.abspath(sys.argv[1])
    return run_test("no tray", 120, lambda desktop: body(desktop, roamwise))


if __name__ == "__main__":
    sys.exit(main())
