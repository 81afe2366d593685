#!/usr/bin/python3
"""A stand-in for the desktop portal's remote desktop on a test's session bus: answers as
xdg-desktop-portal does (a request object per call, its Response signal carrying the result) and
writes every call with its arguments to a file, one JSON object per line.

    portal_standin.py LOG VERSION ANSWER
ANSWER: "allow", "deny", or "wait" (answers Start only once the test calls Answer on
org.tovarek.PortalTest). RevokeSessions on the same interface closes every session, as the
desktop does when the user stops sharing."""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
TEST = "org.tovarek.PortalTest"
ROOT = "/org/freedesktop/portal/desktop"


def plain(value):
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (str, dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, float):
        return float(value)
    return int(value)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.path, self.portal = path, portal

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.record("Close", [self.path])
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, log, version, answer):
        super().__init__(bus, ROOT)
        self.bus, self.log, self.version, self.answer = bus, log, version, answer
        self.sessions, self.pending = {}, []
        self.restore_count = 0

    def record(self, method, args):
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps({"method": method, "args": plain(args)}) + "\n")

    def respond(self, sender, token, response, results):
        path = f"{ROOT}/request/{sender[1:].replace('.', '_')}/{token}"
        request = Request(self.bus, path)
        GLib.idle_add(lambda: (request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv")),
                               request.remove_from_connection(), False)[-1])
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == PORTAL and name == "version":
            return dbus.UInt32(self.version)
        if interface == PORTAL and name == "AvailableDeviceTypes":
            return dbus.UInt32(3)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(PORTAL, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.record("CreateSession", [options])
        path = f"{ROOT}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
        self.sessions[path] = Session(self.bus, path, self)
        return self.respond(sender, options["handle_token"], 0, {"session_handle": dbus.String(path)})

    @dbus.service.method(PORTAL, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        self.record("SelectDevices", [session, options])
        return self.respond(sender, options["handle_token"], 0, {})

    @dbus.service.method(PORTAL, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender=None):
        self.record("Start", [session, parent, options])
        if self.answer == "wait":
            self.pending.append((sender, options["handle_token"]))
            return dbus.ObjectPath(f"{ROOT}/request/{sender[1:].replace('.', '_')}/{options['handle_token']}")
        return self.respond(sender, options["handle_token"], *self.result(self.answer))

    def result(self, answer):
        if answer == "deny":
            return 1, {}
        results = {"devices": dbus.UInt32(3)}
        if self.version >= 2:
            self.restore_count += 1
            results["restore_token"] = dbus.String(f"token-{self.restore_count}")
        return 0, results

    @dbus.service.method(TEST, in_signature="s", out_signature="")
    def Answer(self, answer):
        for sender, token in self.pending:
            self.respond(sender, token, *self.result(answer))
        self.pending = []

    @dbus.service.method(TEST, in_signature="", out_signature="")
    def RevokeSessions(self):
        for path, session in list(self.sessions.items()):
            session.Closed(dbus.Dictionary({}, signature="sv"))
            session.remove_from_connection()
        self.sessions = {}

    @dbus.service.method(PORTAL, in_signature="oa{sv}dd", out_signature="")
    def NotifyPointerMotion(self, session, options, dx, dy):
        self.record("NotifyPointerMotion", [session, options, dx, dy])

    @dbus.service.method(PORTAL, in_signature="oa{sv}iu", out_signature="")
    def NotifyPointerButton(self, session, options, button, state):
        self.record("NotifyPointerButton", [session, options, button, state])

    @dbus.service.method(PORTAL, in_signature="oa{sv}ui", out_signature="")
    def NotifyPointerAxisDiscrete(self, session, options, axis, steps):
        self.record("NotifyPointerAxisDiscrete", [session, options, axis, steps])

    @dbus.service.method(PORTAL, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        self.record("NotifyKeyboardKeysym", [session, options, keysym, state])


def main():
    log, version, answer = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, log, version, answer)
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
