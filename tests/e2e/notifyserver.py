#!/usr/bin/python3
"""A stand-in notification server (org.freedesktop.Notifications) on the session
bus of DBUS_SESSION_BUS_ADDRESS, for tests.

usage: notifyserver.py LOG

Each Notify call is a line of JSON in LOG: app_name, replaces_id, app_icon,
summary, body, actions, hints (the values as plain JSON), expire_timeout, and the
id it answered with. Ids count up from 1; a call that replaces an id keeps it.
CloseNotification is logged as {"closed": id}. Runs until terminated. Needs
python3-gi (Gio).
"""

import json
import signal
import sys

sys.dont_write_bytecode = True

from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    log = open(sys.argv[1], "a", encoding="utf-8")
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    last = [0]

    def write(entry):
        log.write(json.dumps(entry, ensure_ascii=False) + "\n")
        log.flush()

    def on_call(connection, sender, path, interface, method, args, invocation):
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, expire = args.unpack()
            if replaces:
                nid = replaces
            else:
                last[0] += 1
                nid = last[0]
            write({"app_name": app, "replaces_id": replaces, "app_icon": icon,
                   "summary": summary, "body": body, "actions": actions,
                   "hints": {k: v for k, v in hints.items()}, "expire_timeout": expire,
                   "id": nid})
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            write({"closed": args.unpack()[0]})
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "roamwise", "1", "1.2")))

    info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
    bus.register_object(PATH, info, on_call, None, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *_: sys.exit("the notification name is taken"))
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
