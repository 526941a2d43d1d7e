/*
 * Opens an xcb connection to the X server and reads window properties, titles and monitor geometry
 * through it. A property read has two halves: `ask` sends the request, and the overloads taking a
 * cookie wait for the reply and check it; those taking a window do both in a row. Titles and
 * Latin-1 strings are built on `text` and leave as UTF-8. The atom cache is the state that changes
 * after construction, so it has a mutex.
 */
#include "Platform/X11/X11Connection.h"

#include <map>
#include <string_view>

#include <xcb/randr.h>

#include "Core/Base/Unicode.h"
#include "Platform/X11/XcbReply.h"

// Last: its macros (None, Success, Bool) would reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pictrove {

namespace {

// COMPOUND_TEXT (ISO 2022 switching between charsets) as UTF-8. Only Xlib
// decodes it, on a connection of its own, open for this call alone: a kept
// one would end the process through Xlib's error handler if the server went.
std::optional<std::string> compoundText(const std::string& bytes) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  // The bytes alone decide the text; the type is named as this connection
  // knows it.
  std::string copy = bytes;
  // The property borrows `copy`'s buffer through a non-const pointer, so `copy` has to live until
  // the conversion is done.
  XTextProperty property{reinterpret_cast<unsigned char*>(copy.data()), XInternAtom(display, "COMPOUND_TEXT", False),
                         8, static_cast<unsigned long>(copy.size())};
  char** list = nullptr;
  int count = 0;
  // A character no charset holds comes back as a default one, which still
  // leaves a title; only a failure gives none.
  int status = Xutf8TextPropertyToTextList(display, &property, &list, &count);
  std::optional<std::string> out;
  // A negative status is a failure, such as no memory or no converter; a positive one counts the
  // characters replaced, so 2 still gives a title.
  if (status >= Success && list != nullptr) {
    // Strings separated by NULs are one title.
    out.emplace();
    // Joined with nothing between: "ab", NUL, "cd" becomes "abcd".
    for (int i = 0; i < count; ++i) *out += list[i];
    XFreeStringList(list);
    out = Unicode::validUtf8(*out);
  }
  XCloseDisplay(display);
  return out;
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  // xcb_connect hands back an object even when it fails, so the error check decides, and that
  // object still has to be released.
  if (c == nullptr || xcb_connection_has_error(c)) {
    if (c != nullptr) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // A display of ":0.1" gives number 1, so one step is taken. Running out of screens leaves `rem`
  // at 0, and there is no root to work with.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  // The new object owns `c` from here on. The screen points into the connection's setup data, so
  // it is valid only until the disconnect in the destructor.
  return std::unique_ptr<X11Connection>(new X11Connection(c, it.data, screenNumber));
}

X11Connection::~X11Connection() { xcb_disconnect(connection_); }

// The lock is not held during the round trip, so a slow answer does not block lookups of known
// names. Two threads may then ask for the same name at once: both get the same atom, and the
// second emplace changes nothing.
xcb_atom_t X11Connection::atom(const char* name) {
  const std::string_view wanted(name);
  {
    std::lock_guard lock(atomsMutex_);
    if (auto known = atoms_.find(wanted); known != atoms_.end()) return known->second;
  }
  Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(wanted.size()), name), nullptr)};
  // A failed request is not stored, so the next call asks the server again.
  if (!reply) return XCB_ATOM_NONE;
  std::lock_guard lock(atomsMutex_);
  atoms_.emplace(std::string(wanted), reply->atom);
  return reply->atom;
}

// The id is made on the client's side and the request is only queued: the window exists on the
// server once the connection is flushed, by the caller or by a later wait for a reply.
xcb_window_t X11Connection::makePropertyWindow() {
  xcb_window_t window = xcb_generate_id(connection_);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // An input-only window must have depth 0, which is XCB_COPY_FROM_PARENT's value, and border 0;
  // the server refuses others.
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  return window;
}

xcb_get_property_cookie_t X11Connection::ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  // The length counts units of four bytes: 65536 of them are 262144 bytes, and a longer value
  // comes back cut there. The 0 up front leaves the property in place.
  return xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16);
}

std::vector<std::uint32_t> X11Connection::cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  return cardinals(ask(window, property, type));
}

std::vector<std::uint32_t> X11Connection::cardinals(xcb_get_property_cookie_t asked) {
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, asked, nullptr)};
  // A missing property has format 0, so it ends here as an empty list too.
  if (!reply || reply->format != 32) return {};
  auto* values = static_cast<std::uint32_t*>(xcb_get_property_value(reply.p));
  // The length is in bytes: 16 bytes are 4 values. They are copied out because the reply is freed
  // on return.
  int count = xcb_get_property_value_length(reply.p) / 4;
  return std::vector<std::uint32_t>(values, values + count);
}

std::optional<std::string> X11Connection::text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  return text(ask(window, property, type), type);
}

std::optional<std::string> X11Connection::text(xcb_get_property_cookie_t asked, xcb_atom_t type) {
  Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection_, asked, nullptr)};
  // A property that exists but is empty passes and gives an empty string, not nullopt.
  if (!reply || reply->format != 8 || reply->type == XCB_ATOM_NONE) return std::nullopt;
  // A property of another type answers with no bytes: it is not this text.
  if (type != XCB_ATOM_ANY && reply->type != type) return std::nullopt;
  auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.p));
  // The value has no closing NUL, so its length bounds the copy; NULs inside it are kept.
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.p)));
}

std::optional<std::string> X11Connection::title(xcb_window_t window) {
  if (auto name = text(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"))) return Unicode::validUtf8(*name);
  // Asked for as STRING, a name stored as COMPOUND_TEXT gives nullopt here and falls through to
  // the next line.
  if (auto name = latin1Text(window, XCB_ATOM_WM_NAME)) return name;
  if (auto name = text(window, XCB_ATOM_WM_NAME, atom("COMPOUND_TEXT"))) return compoundText(*name);
  return std::nullopt;
}

std::optional<std::string> X11Connection::latin1Text(xcb_window_t window, xcb_atom_t property) {
  return latin1Text(ask(window, property, XCB_ATOM_STRING));
}

std::optional<std::string> X11Connection::latin1Text(xcb_get_property_cookie_t asked) {
  if (auto bytes = text(asked, XCB_ATOM_STRING)) return Unicode::fromLatin1(*bytes);
  return std::nullopt;
}

Rect X11Connection::primaryRootRect() {
  // The 1 asks for active monitors only. A failed reply leaves a null pointer, which the overload
  // below turns into the whole root.
  Freed<xcb_randr_get_monitors_reply_t> reply{
      xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root(), 1), nullptr)};
  return primaryRootRect(reply.p);
}

Rect X11Connection::primaryRootRect(const xcb_randr_get_monitors_reply_t* monitors) const {
  Rect whole(0, 0, screen_->width_in_pixels, screen_->height_in_pixels);
  if (monitors == nullptr) return whole;
  std::optional<Rect> first;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    Rect r(it.data->x, it.data->y, it.data->width, it.data->height);
    // The primary one wins wherever it stands in the list; with none marked, the first listed is
    // taken.
    if (it.data->primary) return r;
    if (!first) first = r;
  }
  return first.value_or(whole);
}

}  // namespace pictrove
