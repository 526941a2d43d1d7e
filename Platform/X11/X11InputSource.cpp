/*
 * Reports clicks and key presses from the whole desktop to two callbacks, without holding anything
 * back from other programs. connect() yields an object only if the server speaks XInput 2; start()
 * then reads the modifier map, selects raw events and turns on the socket notifier. readEvents()
 * keeps track of the keys held and of Caps Lock, and passes each new press to press() or key(),
 * which fill in what raw events lack. stop() deselects the events and clears the callbacks, and
 * the object can be started again.
 */
#include "Platform/X11/X11InputSource.h"

#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStyleHints>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include "Core/Base/Unicode.h"
#include "Platform/X11/X11HotkeyBackend.h"
#include "Platform/X11/XcbReply.h"

namespace pictrove {

namespace {

constexpr std::uint32_t leftButton = 1;
constexpr std::uint32_t rightButton = 3;
// How far apart, in pixels, two presses of a double click may be.
constexpr double doubleClickDistance = 4;

// The text a key symbol stands for; none for keys that write nothing.
std::optional<std::string> textOf(xcb_keysym_t keysym) {
  char32_t c = 0;
  // Latin-1 symbols equal their character, so 0x61 is "a". Other characters can be 0x01000000 plus
  // the code point: 0x010020ac is U+20AC, the euro sign. Control characters fall in neither range
  // and give no text.
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) c = keysym;
  else if ((keysym & 0xff000000) == 0x01000000) c = keysym & 0x00ffffff;
  if (c == 0) return std::nullopt;
  return Unicode::toUtf8(c);
}

// The way back from X11HotkeyBackend::modifierMaskFor(). Lock and the other Mod bits have no
// counterpart and are dropped.
HotkeyModifiers modifiersOf(std::uint16_t mask) {
  HotkeyModifiers out;
  if (mask & XCB_MOD_MASK_CONTROL) out.insert(HotkeyModifiers::control());
  if (mask & XCB_MOD_MASK_1) out.insert(HotkeyModifiers::option());
  if (mask & XCB_MOD_MASK_SHIFT) out.insert(HotkeyModifiers::shift());
  if (mask & XCB_MOD_MASK_4) out.insert(HotkeyModifiers::command());
  return out;
}

}  // namespace

std::unique_ptr<X11InputSource> X11InputSource::connect() {
  auto x = X11Connection::open();
  if (!x) return nullptr;
  xcb_connection_t* c = x->get();
  // xcb keeps this reply in its own cache, so it must not be freed here.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
  if (extension == nullptr || !extension->present) return nullptr;
  // XInput 2 wants a client to state its version before its other requests; the reply holds the
  // version the server will use.
  Freed<xcb_input_xi_query_version_reply_t> version{xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)};
  if (!version || version->major_version < 2) return nullptr;
  return std::unique_ptr<X11InputSource>(new X11InputSource(std::move(x), extension->major_opcode));
}

X11InputSource::X11InputSource(std::unique_ptr<X11Connection> x, std::uint8_t opcode)
    : x_(std::move(x)), opcode_(opcode) {
  notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->get()), QSocketNotifier::Read, this);
  // Nothing is selected before start(), so there is nothing to listen for yet.
  notifier_->setEnabled(false);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11InputSource::~X11InputSource() { stop(); }

void X11InputSource::select(std::uint32_t mask) {
  // The request expects the mask words right behind the header, and the 1 in the header says that
  // one follows. A mask of 0 ends the selection.
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } masks{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
  Freed<xcb_generic_error_t> error{xcb_request_check(x_->get(), xcb_input_xi_select_events_checked(x_->get(), x_->root(), 1, &masks.head))};
}

bool X11InputSource::start(std::function<void(const InputClick&)> onClick,
                           std::function<void(const InputKey&)> onKey) {
  if (xcb_connection_has_error(x_->get())) return false;
  onClick_ = std::move(onClick);
  onKey_ = std::move(onKey);
  down_.clear();
  last_ = {};
  // Read before the events are selected: the first press already needs the table, and Caps Lock is
  // only flipped from here on.
  readModifierMap();
  select(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
  notifier_->setEnabled(true);
  // The reply above may have read events already.
  QMetaObject::invokeMethod(this, [this] { readEvents(); }, Qt::QueuedConnection);
  return true;
}

void X11InputSource::stop() {
  // Makes a second call, such as the destructor's after a stop(), do nothing.
  if (!onClick_ && !onKey_) return;
  select(0);
  notifier_->setEnabled(false);
  // Events already queued may still be read later; press() and key() return early when their
  // callback is empty.
  onClick_ = nullptr;
  onKey_ = nullptr;
}

void X11InputSource::readEvents() {
  xcb_connection_t* c = x_->get();
  // Runs until xcb's queue is empty. The handlers wait for replies, which can bring in further
  // events the notifier wouldn't announce.
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    Freed<xcb_generic_event_t> owned{event};
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) continue;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    // Other extensions send generic events too; the major opcode tells whose this one is.
    if (generic->extension != opcode_) continue;
    // Raw key and raw button events have the fields used here in the same places, so one cast
    // serves both.
    auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
    switch (generic->event_type) {
      case XCB_INPUT_RAW_KEY_PRESS:
        // Auto-repeat sends presses without releases in between.
        if (!down_.insert(raw->detail).second || (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) break;
        if (raw->detail == capsLockKey_) capsLock_ = !capsLock_;
        // Modifier keys aren't reported themselves. They only stay in down_, where heldMask()
        // finds them for the next key.
        if (modifierKeys_.count(raw->detail) == 0) key(static_cast<std::uint8_t>(raw->detail));
        break;
      case XCB_INPUT_RAW_KEY_RELEASE:
        down_.erase(raw->detail);
        break;
      case XCB_INPUT_RAW_BUTTON_PRESS:
        press(raw->detail, raw->time);
        break;
      default:
        break;
    }
  }
}

void X11InputSource::press(std::uint32_t button, std::uint32_t time) {
  // The wheel arrives as further button numbers and must not count as a click.
  if (!onClick_ || (button != leftButton && button != rightButton)) return;
  xcb_connection_t* c = x_->get();
  Freed<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr)};
  if (!pointer) return;
  const Point point(pointer->root_x, pointer->root_y);
  // The desktop's double-click interval; Qt's usual one without a GUI application.
  const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  const auto interval =
      static_cast<std::uint32_t>(gui ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 400);
  // Server time is an unsigned count of milliseconds that wraps, and so does the subtraction: from
  // 0xfffffff0 to 0x10 is 32 ms. After start() the stored button is 0, which equals neither button
  // let through above.
  const bool again = last_.button == button && time - last_.time <= interval &&
                     std::hypot(point.x - last_.point.x, point.y - last_.point.y) <= doubleClickDistance;
  // Each press is measured against the one before it, not the first, so a quick third press counts
  // 3.
  last_ = {button, time, point, again ? last_.count + 1 : 1};
  onClick_(InputClick{point, button == rightButton, last_.count});
}

void X11InputSource::key(std::uint8_t keycode) {
  if (!onKey_) return;
  xcb_connection_t* c = x_->get();
  const std::uint16_t mask = heldMask();
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  if (symbols == nullptr) return;
  const xcb_keysym_t plain = xcb_key_symbols_get_keysym(symbols, keycode, 0);
  xcb_keysym_t shifted = xcb_key_symbols_get_keysym(symbols, keycode, 1);
  xcb_key_symbols_free(symbols);
  // Keys whose symbol doesn't change with Shift may have only the first column.
  if (shifted == XCB_NO_SYMBOL) shifted = plain;
  const bool shift = (mask & XCB_MOD_MASK_SHIFT) != 0;
  const bool caps = (mask & XCB_MOD_MASK_LOCK) != 0;
  // Caps Lock shifts letters only.
  const bool letter = plain >= 'a' && plain <= 'z';
  // Shift and Caps Lock cancel out on a letter: both on give "a", either alone gives "A". On a
  // digit Caps Lock has no say, so Shift alone decides.
  const xcb_keysym_t typed = (shift != (caps && letter)) ? shifted : plain;

  InputKey out;
  out.keyCode = X11HotkeyBackend::keyCodeForKeysym(plain).value_or(InputKey::noKeyCode);
  out.modifiers = modifiersOf(mask);
  // Shift with the A key gives "a" here and "A" in `typed`.
  out.characters = textOf(plain);
  out.typed = textOf(typed);
  out.focusPid = focusPid();
  onKey_(out);
}

void X11InputSource::readModifierMap() {
  modifierKeys_.clear();
  capsLockKey_ = 0;
  xcb_connection_t* c = x_->get();
  Freed<xcb_get_modifier_mapping_reply_t> map{xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)};
  if (map) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.p);
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
      for (int k = 0; k < perModifier; ++k)
        if (xcb_keycode_t code = codes[modifier * perModifier + k]; code != 0) {
          // A key can stand in more than one row of the map, so its bits are added up.
          modifierKeys_[code] |= static_cast<std::uint16_t>(1u << modifier);
          if (modifier == 1) capsLockKey_ = code;  // Lock
        }
  }
  Freed<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr)};
  // The starting state only. From here readEvents() flips it at each press of the Caps Lock key.
  capsLock_ = pointer && (pointer->mask & XCB_MOD_MASK_LOCK) != 0;
}

std::uint16_t X11InputSource::heldMask() const {
  auto mask = static_cast<std::uint16_t>(capsLock_ ? XCB_MOD_MASK_LOCK : 0);
  // Holding the Caps Lock key doesn't mean that the lock is on, so that key is left out and
  // capsLock_ alone sets the bit. Control and Shift held together give 4 | 1 = 5.
  for (std::uint32_t key : down_)
    if (auto it = modifierKeys_.find(key); it != modifierKeys_.end() && key != capsLockKey_) mask |= it->second;
  return mask;
}

std::int32_t X11InputSource::focusPid() {
  xcb_connection_t* c = x_->get();
  Freed<xcb_get_input_focus_reply_t> focus{xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
  if (!focus) return 0;
  xcb_window_t window = focus->focus;
  const xcb_atom_t pidAtom = x_->atom("_NET_WM_PID");
  // None and PointerRoot are no window.
  for (int depth = 0; depth < 16 && window > 1 && window != x_->root(); ++depth) {
    std::vector<std::uint32_t> pid = x_->cardinals(window, pidAtom, XCB_ATOM_CARDINAL);
    if (!pid.empty() && pid.front() > 0) return static_cast<std::int32_t>(pid.front());
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
    if (!tree) return 0;
    window = tree->parent;
  }
  return 0;
}

}  // namespace pictrove
