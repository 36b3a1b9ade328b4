#!/usr/bin/python3
"""A stand-in desktop notification service for the tests.

Owns org.freedesktop.Notifications on the session bus and appends each Notify
call to RECORD as one JSON line: {"app": ..., "summary": ..., "body": ...}.
GetCapabilities answers the given capabilities (comma-separated).

Usage: notification_service.py RECORD [CAPABILITY,...]
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, record, capabilities):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.capabilities = capabilities
        self.count = 0

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "polvane tests", "1", "1.2")

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        with open(self.record, "a", encoding="utf-8") as record:
            record.write(json.dumps({"app": str(app), "summary": str(summary), "body": str(body)},
                                    ensure_ascii=False) + "\n")
        return dbus.UInt32(self.count)

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    capabilities = [word for word in (sys.argv[2] if len(sys.argv) > 2 else "body").split(",") if word]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus, sys.argv[1], capabilities)
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    GLib.MainLoop().run()
    del service, name


if __name__ == "__main__":
    main()
