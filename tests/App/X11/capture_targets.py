#!/usr/bin/python3
"""Windows for the element and clean-capture tests.

element: a window titled "Pictrove element target" holding a button in a
frame; prints one line of JSON with the button's and the frame's extents as
the program reports them on the accessibility bus.
clean: a notification banner of class dunst and a desktop window of class
nautilus, each one flat colour; prints "shown" once both are on screen.
browser: a window of a browser's class titled "Shop - Google Chrome", with an
address field named as a browser names it above a search field of the page;
prints "shown" once it is on screen.
firefox: the same page in a window of Firefox's class titled "Shop — Mozilla
Firefox", its address in the editable combo box Firefox names "Search or
enter address".
Every look that could change with hover or focus is pinned, so that two
grabs of the same place agree."""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("Atk", "1.0")
from gi.repository import Atk, Gdk, GLib, Gtk  # noqa: E402

CSS = b"""
* { transition: none; animation: none; text-shadow: none; -gtk-icon-shadow: none; outline-style: none; }
window, window:backdrop { background: #d8d8d8; }
frame > border, frame > border:backdrop { border: 4px solid #8a4b00; }
frame label, frame label:backdrop { color: #202020; }
button, button:hover, button:active, button:focus, button:backdrop, button:backdrop:hover {
  background: #3366cc; background-image: none; border: 3px solid #112244; box-shadow: none; color: #ffffff;
}
button label, button:backdrop label, button:hover label { color: #ffffff; }
window.flat-dunst { background: #c03030; }
window.flat-desktop { background: #30a040; }
"""


def style():
    settings = Gtk.Settings.get_default()
    settings.set_property("gtk-enable-animations", False)
    settings.set_property("gtk-cursor-blink", False)
    provider = Gtk.CssProvider()
    provider.load_from_data(CSS)
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), provider, Gtk.STYLE_PROVIDER_PRIORITY_USER)


def extents(widget):
    x, y, w, h = widget.get_accessible().get_extents(Atk.CoordType.SCREEN)
    return [x, y, w, h]


def element():
    window = Gtk.Window(title="Pictrove element target")
    window.move(300, 200)
    window.set_default_size(420, 300)
    frame = Gtk.Frame(label="Panel")
    frame.set_margin_start(30)
    frame.set_margin_end(30)
    frame.set_margin_top(30)
    frame.set_margin_bottom(30)
    button = Gtk.Button(label="Press me")
    button.set_margin_start(60)
    button.set_margin_end(60)
    button.set_margin_top(50)
    button.set_margin_bottom(50)
    frame.add(button)
    window.add(frame)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()

    def report():
        print(json.dumps({"button": extents(button), "frame": extents(frame)}), flush=True)
        return False

    GLib.timeout_add(800, report)


def flat(kind, popup, x, y, w, h, class_name, hint):
    window = Gtk.Window(type=Gtk.WindowType.POPUP if popup else Gtk.WindowType.TOPLEVEL, title=kind)
    window.set_wmclass(class_name, class_name)
    window.set_type_hint(hint)
    window.move(x, y)
    window.set_default_size(w, h)
    window.set_size_request(w, h)
    window.get_style_context().add_class("flat-" + kind)
    window.show_all()
    return window


def clean():
    flat("desktop", False, 100, 120, 600, 400, "nautilus", Gdk.WindowTypeHint.DESKTOP)
    flat("dunst", True, 1200, 60, 320, 110, "Dunst", Gdk.WindowTypeHint.NOTIFICATION)
    GLib.timeout_add(800, lambda: print("shown", flush=True) and False)


def browser():
    window = Gtk.Window(title="Shop - Google Chrome")
    window.set_wmclass("google-chrome", "Google-chrome")
    window.move(200, 200)
    window.set_default_size(600, 300)
    column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
    address = Gtk.Entry()
    address.set_text("  https://shop.example/cart?item=7&size=m  ")
    address.get_accessible().set_name("Address and search bar")
    search = Gtk.Entry()
    search.set_text("https://wrong.example/search")
    search.get_accessible().set_name("Search the shop")
    # The page's field comes first, as a web page's own fields may; the
    # address still wins by its name.
    column.pack_start(search, False, False, 0)
    column.pack_start(Gtk.Label(label="PAGEWORD"), False, False, 0)
    column.pack_start(address, False, False, 0)
    window.add(column)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.timeout_add(800, lambda: print("shown", flush=True) and False)


def firefox():
    window = Gtk.Window(title="Shop \u2014 Mozilla Firefox")
    window.set_wmclass("firefox-esr", "firefox-esr")
    window.move(200, 200)
    window.set_default_size(600, 300)
    column = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
    address = Gtk.ComboBoxText.new_with_entry()
    address.append_text("https://shop.example/")
    address.get_child().set_text("file:///srv/shop/cart.html?item=7&size=m")
    address.get_child().get_accessible().set_name("Search or enter address")
    search = Gtk.Entry()
    search.set_text("https://wrong.example/search")
    search.get_accessible().set_name("Search the shop")
    column.pack_start(search, False, False, 0)
    column.pack_start(address, False, False, 0)
    window.add(column)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.timeout_add(800, lambda: print("shown", flush=True) and False)


if __name__ == "__main__":
    Gtk.init(sys.argv)
    style()
    {"element": element, "clean": clean, "browser": browser, "firefox": firefox}[sys.argv[1]]()
    Gtk.main()
