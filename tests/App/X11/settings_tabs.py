#!/usr/bin/python3
"""Presses each tab of Pictrove's Settings window through its accessibility
action, as a screen reader or voice control does, and prints one line of
JSON: for each page tab in the order found, its name, its action names, and
the name of the page the window shows once the press went through and the
tabs then selected."""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def descendants(node, role):
    found = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if child.get_role() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


def settings_window():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != "Pictrove":
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is not None and window.get_name() == "Pictrove Settings":
                return window
    return None


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def shown_page(window):
    for pane in descendants(window, Atspi.Role.LAYERED_PANE):
        pages = [pane.get_child_at_index(i) for i in range(pane.get_child_count())]
        names = [page.get_name() for page in pages if page is not None and showing(page)]
        if names:
            return names[0]
    return None


def main():
    deadline = time.monotonic() + 15
    window = settings_window()
    while window is None and time.monotonic() < deadline:
        time.sleep(0.2)
        window = settings_window()
    if window is None:
        print(json.dumps({"error": "no Settings window on the accessibility bus"}))
        return 1
    tabs = descendants(window, Atspi.Role.PAGE_TAB)
    # The last tab first, so that every press changes the page.
    results = []
    for tab in reversed(tabs):
        name = tab.get_name()
        action = tab.get_action_iface()
        actions = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
        page = None
        if "Press" in actions:
            action.do_action(actions.index("Press"))
            until = time.monotonic() + 3
            page = shown_page(window)
            while page != name and time.monotonic() < until:
                time.sleep(0.1)
                page = shown_page(window)
        selected = [t.get_name() for t in tabs if t.get_state_set().contains(Atspi.StateType.SELECTED)]
        results.append({"tab": name, "actions": actions, "page": page, "selected": selected})
    print(json.dumps({"tabs": results}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
