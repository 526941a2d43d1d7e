#!/usr/bin/python3
"""A window titled "Pictrove typing target" holding one text entry that has
the keyboard: a password entry with the argument "password", a plain one
with "plain". Prints "shown" once it is on screen with the focus."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    window = Gtk.Window(title="Pictrove typing target")
    window.set_default_size(300, 80)
    window.move(700, 100)
    entry = Gtk.Entry()
    if sys.argv[1] == "password":
        entry.set_visibility(False)
        entry.set_input_purpose(Gtk.InputPurpose.PASSWORD)
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    entry.grab_focus()

    def announce():
        if window.is_active() and entry.has_focus():
            print("shown", flush=True)
            return False
        window.present()
        return True

    GLib.timeout_add(100, announce)
    Gtk.main()


main()
