#!/usr/bin/python3
"""A stand-in StatusNotifierWatcher with a host that shows labels, on the session
bus of DBUS_SESSION_BUS_ADDRESS, for tests and benchmarks.

usage: sniwatcher.py LOG

It owns org.kde.StatusNotifierWatcher, says a host is registered, takes item
registrations, and, as a host that shows labels would, reads each item's label
and listens for its change signals. Each event is a line of JSON in LOG:
  {"event": "registered", "service": ...}
  {"event": "label", "service": ..., "label": ..., "guide": ...}   (read at
      registration, and again on each XAyatanaNewLabel)
  {"event": "icon", "service": ...} / {"event": "tooltip", "service": ...}
It runs until terminated. Needs python3-gi (Gio).
"""

import json
import signal
import sys

sys.dont_write_bytecode = True

from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
INTROSPECTION = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class Watcher:
    def __init__(self, log):
        self.log = log
        self.items = []
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def write(self, **event):
        self.log.write(json.dumps(event, ensure_ascii=False) + "\n")
        self.log.flush()

    def start(self):
        info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
        self.bus.register_object(PATH, info, self.on_call, self.on_get, None)
        Gio.bus_own_name_on_connection(self.bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: self.write(event="watching"),
                                       lambda *_: sys.exit("the watcher's name is taken"))

    def on_call(self, bus, sender, path, interface, method, args, invocation):
        if method == "RegisterStatusNotifierItem":
            service = args.unpack()[0]
            # A name on its own means the item is at the usual path on that name.
            if service.startswith("/"):
                service = sender
            invocation.return_value(None)
            self.items.append(service)
            self.write(event="registered", service=service, sender=sender)
            self.bus.emit_signal(None, PATH, NAME, "StatusNotifierItemRegistered",
                                 GLib.Variant("(s)", (service,)))
            self.follow(service)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_get(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def read_label(self, service):
        try:
            reply = self.bus.call_sync(service, "/StatusNotifierItem",
                                       "org.freedesktop.DBus.Properties", "GetAll",
                                       GLib.Variant("(s)", (ITEM,)), None,
                                       Gio.DBusCallFlags.NONE, 5000, None)
        except GLib.Error as error:
            self.write(event="error", service=service, message=error.message)
            return
        props = reply.unpack()[0]
        self.write(event="label", service=service, label=props.get("XAyatanaLabel"),
                   guide=props.get("XAyatanaLabelGuide"))

    def follow(self, service):
        def on_signal(bus, sender, path, interface, member, args):
            if member == "XAyatanaNewLabel":
                label, guide = args.unpack()
                self.write(event="label", service=service, label=label, guide=guide,
                           signal=True)
            elif member == "NewIcon":
                self.write(event="icon", service=service)
            elif member == "NewToolTip":
                self.write(event="tooltip", service=service)
        self.bus.signal_subscribe(service, ITEM, None, "/StatusNotifierItem", None,
                                  Gio.DBusSignalFlags.NONE, on_signal)
        self.read_label(service)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    with open(sys.argv[1], "a", encoding="utf-8") as log:
        Watcher(log).start()
        loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
