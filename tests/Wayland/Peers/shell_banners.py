#!/usr/bin/python3
"""GNOME Shell as a screen reader sees it on the accessibility bus (the
desktop session's -r).

button LABEL: once the shell shows a button named LABEL (a notification's
action, say), prints one line of JSON with its middle on the screen, to
click; exits 1 when none showed within 15 s. The shell's buttons take no
accessibility action.
banner PATTERN: waits up to 15 s for a text of the shell's matching the
regular expression PATTERN with buttons beside it, as a banner shows its
actions, and prints one line of JSON: the text, its middle on the screen
(to hover: a banner shows its buttons then) and those buttons' names.
window TITLE [BUTTON]: waits up to 15 s for a window called TITLE of any
application on the bus (with a button named BUTTON, when given) and prints
one line of JSON: its middle on the screen, the application's name and the
names of the window's buttons."""
import json
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def shell():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "gnome-shell":
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def buttons(node):
    return [n.get_name() for n in walk(node) if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name()]


def middle(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        return None
    return {"x": box.x + box.width // 2, "y": box.y + box.height // 2}


def button(label):
    for node in walk(shell()):
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == label and middle(node):
            return middle(node)
    return None


def banner(pattern):
    for node in walk(shell()):
        text = node.get_name()
        if node.get_role() != Atspi.Role.LABEL or not text or not re.search(pattern, text):
            continue
        # The nearest container holding buttons as well: a banner holds its
        # text and its actions; the list of past notifications, no buttons.
        parent, up = node.get_parent(), 0
        while parent is not None and up < 8:
            names = buttons(parent)
            if names and middle(node):
                return dict(middle(node), text=text, buttons=names)
            parent, up = parent.get_parent(), up + 1
    return None


def window(title, wanted=None):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for node in walk(app):
            # Qt names a window without a frame of the desktop's a filler.
            roles = (Atspi.Role.FRAME, Atspi.Role.WINDOW, Atspi.Role.FILLER)
            if node.get_role() not in roles or node.get_name() != title:
                continue
            names = buttons(node)
            if wanted is None or wanted in names:
                box = node.get_extents(Atspi.CoordType.SCREEN)
                return {"x": box.x + box.width // 2, "y": box.y + box.height // 2, "width": box.width,
                        "height": box.height, "app": app.get_name(), "buttons": names}
    return None


def main():
    command, argument = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        try:
            if command == "window":
                found = window(argument, sys.argv[3] if len(sys.argv) > 3 else None)
            else:
                found = button(argument) if command == "button" else banner(argument)
            if found:
                print(json.dumps(found))
                return 0
        except GLib.Error:
            pass  # a banner going while it is read
        time.sleep(0.2)
    # What it showed instead, for the test's message.
    try:
        if command == "window":
            desktop = Atspi.get_desktop(0)
            apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
            seen = [f"{a.get_name()}: " + ", ".join(f"{n.get_role_name()} {n.get_name()}" for n in walk(a) if n.get_name())
                    for a in apps if a is not None and a.get_name() != "gnome-shell"]
        else:
            seen = [f"{n.get_role_name()}: {n.get_name()}" for n in walk(shell()) if n.get_name()]
        print("; ".join(seen), file=sys.stderr)
    except GLib.Error:
        pass
    return 1


if __name__ == "__main__":
    sys.exit(main())
