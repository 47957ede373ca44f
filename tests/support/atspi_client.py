#!/usr/bin/python3
"""A small AT-SPI client for the tests: it reads one program's accessible
objects as a screen reader does, through libatspi (gi.repository.Atspi).

Started by tests/support/atspi_session.cpp as

    /usr/bin/python3 atspi_client.py PID SECONDS

(or with --check alone, which only tells by its exit status, 0, that the
Python bindings of libatspi are there)
with DISPLAY and DBUS_SESSION_BUS_ADDRESS naming the test's own X display
and session bus. It waits up to SECONDS for the AT-SPI bus launcher to serve
org.a11y.Bus on that session bus, then answers one command per line on
standard input with one line of JSON on standard output:

    tree            {"nodes": [...]} every object of the program (the
                    application whose process id is PID) in reading order,
                    each {"path", "depth", "role", "name", "description",
                    "states", "actions", "text", "value", "shown"}: "text"
                    is what an object with text holds (an edit box), "value"
                    the entry a drop-down has chosen; "path" is the child
                    indexes from the application down, "0/2/1"; "shown"
                    tells that it and everything above it are showing
                    (what lies under an object that does not show is left
                    out: it shows neither). No application yet:
                    {"nodes": []}.
    focused         {"node": {...}} the object that has the focus now: the
                    one the last focus event named while it keeps the state
                    "focused" and shows, else the deepest shown one with
                    that state; {"node": null} for none.
    events          {"events": [...]} the objects announced as focused since
                    the last "events" ({"role", "name"}, oldest first), as a
                    screen reader hears them: from the "focused" state
                    changes and the "focus:" events of the program.
    do PATH ACTION  {"ok": true} once the object at PATH did its action
                    named ACTION ("Press", "Toggle", ...; "-" for its first).
    quit            ends the client.

A line it cannot answer gets {"error": "..."}. It ends when its input ends.
The events arrive on the GLib main loop, which also reads the commands, so
an answer includes every event that came before the command did.
"""

import json
import os
import sys
import time
import warnings

# Atspi.Action.get_action_name is marked deprecated in favour of a name that
# the bindings of Debian 12 do not have yet.
warnings.simplefilter("ignore", DeprecationWarning)


def say(answer):
    sys.stdout.write(json.dumps(answer) + "\n")
    sys.stdout.flush()


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, Gio, GLib
except (ImportError, ValueError) as e:
    say({"error": "no AT-SPI for Python (gir1.2-atspi-2.0, python3-gi): %s" % e})
    sys.exit(2)


def a11y_bus_address(seconds):
    """The accessibility bus's address, asked of the launcher on the session
    bus until it answers or `seconds` have passed; None when it does not."""
    end = time.monotonic() + seconds
    while True:
        try:
            bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 2000, None)
            return reply.unpack()[0]
        except GLib.Error:
            if time.monotonic() > end:
                return None
            time.sleep(0.05)


if sys.argv[1:2] == ["--check"]:
    sys.exit(0)  # the bindings are there
PID = int(sys.argv[1])
address = a11y_bus_address(float(sys.argv[2]) if len(sys.argv) > 2 else 10.0)
if address is None:
    say({"error": "the AT-SPI bus launcher does not answer on the session bus"})
    sys.exit(3)
# libatspi looks here first, before the X root window and the session bus.
os.environ["AT_SPI_BUS_ADDRESS"] = address
Atspi.init()


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == PID:
                return app
        except GLib.Error:
            pass
    return None


def text_of(get):
    try:
        return get() or ""
    except GLib.Error:
        return ""


def describe(obj, path, depth):
    try:
        states = [s.value_nick for s in obj.get_state_set().get_states()]
    except GLib.Error:
        states = []
    actions = []
    try:
        for i in range(obj.get_n_actions()):
            actions.append(obj.get_action_name(i))
    except (GLib.Error, AttributeError, TypeError):
        pass
    text = ""
    try:
        count = obj.get_character_count()
        text = obj.get_text(0, min(count, 4000)) if count > 0 else ""
    except (GLib.Error, AttributeError, TypeError):
        pass
    role = text_of(obj.get_role_name)
    return {"path": path, "depth": depth, "role": role, "name": text_of(obj.get_name),
            "description": text_of(obj.get_description), "states": states, "actions": actions, "text": text,
            "value": chosen_entry(obj) if role == "combo box" else ""}


def chosen_entry(combo):
    """The name of the entry a drop-down has chosen: its selected item, in
    its list (a child or a grandchild)."""
    try:
        for i in range(combo.get_child_count()):
            child = combo.get_child_at_index(i)
            for item in [child] + [child.get_child_at_index(k) for k in range(child.get_child_count())]:
                if item is not None and item.get_state_set().contains(Atspi.StateType.SELECTED):
                    return text_of(item.get_name)
    except GLib.Error:
        pass
    return ""


def walk(obj, path, depth, out, shown=True):
    """Appends obj and everything under it, parents first; "shown" tells
    whether it and every object above it are showing."""
    d = describe(obj, path, depth)
    shown = shown and "showing" in d["states"]
    d["shown"] = shown
    out.append((obj, d))
    if not shown:
        return  # nothing under it shows either: not worth the round trips
    try:
        count = obj.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = obj.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            walk(child, (path + "/" if path else "") + str(i), depth + 1, out, shown)


def everything():
    app = application()
    out = []
    if app is not None:
        for i in range(app.get_child_count()):
            child = app.get_child_at_index(i)
            if child is not None:
                walk(child, str(i), 0, out)
    return out


def at_path(path):
    obj = application()
    for step in path.split("/"):
        if obj is None:
            return None
        obj = obj.get_child_at_index(int(step))
    return obj


EVENTS = []


def heard(event):
    """A focus event of the program: what a screen reader would announce."""
    try:
        if event.source is None or event.source.get_process_id() != PID:
            return
        if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
            return
        EVENTS.append({"type": event.type, "role": text_of(event.source.get_role_name),
                       "name": text_of(event.source.get_name)})
        LAST_FOCUSED[0] = event.source
    except GLib.Error:
        pass


LAST_FOCUSED = [None]  # the object the last focus event named


def placed(obj):
    """The path and depth of obj, and whether it and everything above it
    show, found by going up to the application; (None, 0, False) when it
    is no longer in the program's tree."""
    steps = []
    shown = True
    while True:
        parent = obj.get_parent()
        if parent is None:
            return None, 0, False
        shown = shown and obj.get_state_set().contains(Atspi.StateType.SHOWING)
        index = obj.get_index_in_parent()
        if index < 0:
            return None, 0, False
        steps.append(str(index))
        if parent.get_role() == Atspi.Role.APPLICATION:
            if parent.get_process_id() != PID:
                return None, 0, False
            return "/".join(reversed(steps)), len(steps) - 1, shown
        obj = parent


def focused_now():
    """The object that has the focus: the one the last focus event named
    while it still has the focus and shows (quick: no walk of the whole
    tree), else the deepest shown focused object of the tree."""
    obj = LAST_FOCUSED[0]
    if obj is not None:
        try:
            if obj.get_state_set().contains(Atspi.StateType.FOCUSED):
                path, depth, shown = placed(obj)
                if path is not None and shown:
                    d = describe(obj, path, depth)
                    d["shown"] = True
                    return d
        except GLib.Error:
            pass
    found = None
    for _, d in everything():
        if "focused" in d["states"] and d["shown"]:
            found = d  # the deepest, as parents come first
    return found


listener = Atspi.EventListener.new(heard)
listener.register("object:state-changed:focused")
listener.register("focus:")


def answer(line):
    words = line.split(" ", 2)
    command = words[0]
    if command == "tree":
        return {"nodes": [d for _, d in everything()]}
    if command == "focused":
        return {"node": focused_now()}
    if command == "events":
        said = list(EVENTS)
        del EVENTS[:]
        return {"events": said}
    if command == "do" and len(words) == 3:
        obj = at_path(words[1])
        if obj is None:
            return {"error": "no object at " + words[1]}
        for i in range(obj.get_n_actions()):
            if words[2] == "-" or obj.get_action_name(i) == words[2]:
                return {"ok": bool(obj.do_action(i))}
        return {"error": "no action %s at %s" % (words[2], words[1])}
    return {"error": "not a command: " + line}


loop = GLib.MainLoop()


PENDING = [b""]


def on_input(channel, condition):
    """Answers every whole line read so far (read unbuffered, so no line
    waits in a buffer the main loop does not see)."""
    chunk = os.read(sys.stdin.fileno(), 65536)
    if not chunk:
        loop.quit()
        return False
    PENDING[0] += chunk
    while b"\n" in PENDING[0]:
        raw, PENDING[0] = PENDING[0].split(b"\n", 1)
        line = raw.decode("utf-8", "replace").strip()
        if line == "quit":
            loop.quit()
            return False
        if line:
            try:
                say(answer(line))
            except Exception as e:  # one bad answer must not end the client
                say({"error": "%s: %s" % (type(e).__name__, e)})
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
say({"ready": True})
loop.run()
