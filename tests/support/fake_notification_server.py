#!/usr/bin/python3
"""A fake org.freedesktop.Notifications server for tests, on the session bus of its environment.

Prints "ready" once it owns the name, then one JSON line per Notify call. Reads commands from
standard input: "invoke ID KEY" emits ActionInvoked (KEY may be left out for an empty key),
"close ID REASON" emits NotificationClosed, "capabilities NAME..." sets what GetCapabilities
lists from then on and prints "capabilities set". Ends when standard input closes.
"""
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(value)
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus):
        self.name = dbus.service.BusName(INTERFACE, bus)
        super().__init__(self.name, "/org/freedesktop/Notifications")
        self.last_id = 0
        self.capabilities = ["actions", "body", "sound"]

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        print(json.dumps({
            "id": self.last_id,
            "app_name": str(app_name),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(action) for action in actions],
            "hints": {str(key): plain(value) for key, value in hints.items()},
        }), flush=True)
        return self.last_id

    # libnotify also closes ids this server never gave out.
    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "velmora", "1", "1.2")

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, notification_id, key):
        pass

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    server = Server(dbus.SessionBus())
    loop = GLib.MainLoop()

    pending = b""

    # Reads what has arrived and runs every whole line of it: commands written close together
    # arrive in one read, and the watch fires only once for them.
    def on_input(source, condition):
        nonlocal pending
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            loop.quit()
            return False
        pending += data
        *lines, pending = pending.split(b"\n")
        for line in lines:
            run(line.decode("utf-8"))
        return True

    def run(line):
        words = line.split()
        if words and words[0] == "invoke":
            server.ActionInvoked(int(words[1]), words[2] if len(words) > 2 else "")
        elif words and words[0] == "close":
            server.NotificationClosed(int(words[1]), int(words[2]))
        elif words and words[0] == "capabilities":
            server.capabilities = words[1:]
            print("capabilities set", flush=True)

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
