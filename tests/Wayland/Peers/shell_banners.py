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
(to hover: a banner shows its buttons then) and those buttons' names."""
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


def main():
    command, argument = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        try:
            found = button(argument) if command == "button" else banner(argument)
            if found:
                print(json.dumps(found))
                return 0
        except GLib.Error:
            pass  # a banner going while it is read
        time.sleep(0.2)
    # What it showed instead, for the test's message.
    try:
        seen = [f"{n.get_role_name()}: {n.get_name()}" for n in walk(shell()) if n.get_name()]
        print("; ".join(seen), file=sys.stderr)
    except GLib.Error:
        pass
    return 1


if __name__ == "__main__":
    sys.exit(main())
