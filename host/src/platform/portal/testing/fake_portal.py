#!/usr/bin/env python3
"""A stand-in for the XDG desktop portal on a private session bus.

It implements the parts of org.freedesktop.portal.GlobalShortcuts and
org.freedesktop.portal.Screenshot that Quenvar uses, as documented: each
method answers with the path of its Request at once, then sends that
Request's Response signal; the path is built from the caller's unique name
and its "handle_token". A control interface lets the test choose the answers,
press a shortcut and read which calls arrived.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
SCREENSHOT = "org.freedesktop.portal.Screenshot"
REQUEST = "org.freedesktop.portal.Request"
CONTROL = "com.orvadel.quenvar.test.FakePortal"


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


def plain(value):
    """D-Bus values as JSON-friendly Python ones."""
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, dbus.UInt32, dbus.UInt64, dbus.Int32)):
        return int(value)
    return str(value)


class Request(dbus.service.Object):
    """The Request object of one call, there until it answers or is closed."""

    def __init__(self, bus, path, on_close):
        super().__init__(bus, path)
        self.on_close = on_close

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.on_close(self)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.calls = []
        self.settings = {
            "interfaces": [SHORTCUTS, SCREENSHOT],
            "response": 0,  # 0 done, 1 cancelled by the user, 2 failed
            "bind": True,  # whether BindShortcuts binds what it was given
            "screenshot": "",  # the image the Screenshot answers a copy of
            # A command run as the Screenshot arrives, its output recorded with
            # the call: what the screen showed at that moment.
            "probe": [],
        }
        self.sessions = []
        self.images = tempfile.mkdtemp(prefix="fake-portal-")

    def offers(self, interface):
        if interface not in self.settings["interfaces"]:
            raise dbus.exceptions.DBusException(
                "No such interface " + interface,
                name="org.freedesktop.DBus.Error.UnknownInterface",
            )

    def record(self, method, sender, **arguments):
        self.calls.append({"method": method, "sender": sender, **plain(arguments)})

    def answer(self, sender, token, results):
        """Answers the Request at its documented path, after the call's reply."""
        path = "%s/request/%s/%s" % (PATH, sender_part(sender), token)
        request = Request(self.bus, path, lambda r: self.record("Request.Close", sender, path=path))
        response = self.settings["response"]

        def send():
            if request.connection is None:
                return False  # closed meanwhile
            request.Response(dbus.UInt32(response), dbus.Dictionary(
                results if response == 0 else {}, signature="sv"))
            request.remove_from_connection()
            return False

        GLib.idle_add(send)
        return dbus.ObjectPath(path)

    # org.freedesktop.DBus.Properties: only the version of each interface.
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.offers(interface)
        if name != "version":
            raise dbus.exceptions.DBusException(
                name, name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.UInt32(2, variant_level=1)

    @dbus.service.method("org.freedesktop.host.portal.Registry", in_signature="sa{sv}",
                         out_signature="", sender_keyword="sender")
    def Register(self, app_id, options, sender=None):
        self.record("Register", sender, app_id=app_id)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.offers(SHORTCUTS)
        self.record("CreateSession", sender, options=options)
        session = "%s/session/%s/%s" % (PATH, sender_part(sender), options["session_handle_token"])
        self.sessions.append(session)
        return self.answer(sender, options["handle_token"],
                           {"session_handle": dbus.String(session, variant_level=1)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        self.offers(SHORTCUTS)
        self.record("BindShortcuts", sender, session=session, shortcuts=shortcuts,
                    parent_window=parent_window, options=options)
        bound = []
        if self.settings["bind"]:
            for shortcut_id, properties in shortcuts:
                trigger = properties.get("preferred_trigger", "")
                bound.append((shortcut_id, {
                    "description": properties["description"],
                    "trigger_description": "Press " + trigger,
                }))
        return self.answer(sender, options["handle_token"], {
            "shortcuts": dbus.Array(bound, signature="(sa{sv})", variant_level=1)})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender=None):
        self.offers(SCREENSHOT)
        probe = None
        if self.settings["probe"]:
            probe = subprocess.run(self.settings["probe"], capture_output=True, text=True,
                                   timeout=10).stdout
        self.record("Screenshot", sender, parent_window=parent_window, options=options,
                    probe=probe)
        results = {}
        if self.settings["screenshot"]:
            fd, copy = tempfile.mkstemp(suffix=".png", dir=self.images)
            os.close(fd)
            shutil.copyfile(self.settings["screenshot"], copy)
            results["uri"] = dbus.String("file://" + copy, variant_level=1)
        return self.answer(sender, options["handle_token"], results)

    # The test's controls.
    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Configure(self, settings):
        self.settings.update(json.loads(settings))

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def Press(self, session, shortcut_id):
        self.Activated(dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0),
                       dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(self.calls)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Images(self):
        return json.dumps(sorted(os.listdir(self.images)))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    try:
        loop.run()
    finally:
        del name
        shutil.rmtree(portal.images, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
