/*
 * Turns stored hot keys into X key grabs and X key presses back into hot key ids. add() translates
 * key and modifiers, grabs each lock-key variant and records the result in two maps: one from
 * combination to its grabs and ids, one from id to combination. Both maps must change together,
 * since remove() goes through the second to reach the first. Presses are read when the socket has
 * data, and also after add(), whose round trips can move events into xcb's own queue.
 */
#include "Platform/X11/X11HotkeyBackend.h"

#include <algorithm>
#include <cstdlib>

#include <QSocketNotifier>
#include <xcb/xcb_keysyms.h>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove {

namespace {

constexpr xcb_keysym_t numLockKeysym = 0xff7f;
// The state of a press also carries the mouse buttons in higher bits. They are masked off, or a
// hot key pressed with a button down would match no grab.
constexpr std::uint16_t keyboardModifiers = 0xff;  // Shift, Lock, Control, Mod1 … Mod5

// The key codes of `keysym`; empty when no key has it.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t* c, xcb_keysym_t keysym) {
  std::vector<xcb_keycode_t> out;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = symbols != nullptr ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
  xcb_key_symbols_free(symbols);
  for (xcb_keycode_t* code = codes; code != nullptr && *code != XCB_NO_SYMBOL; ++code) out.push_back(*code);
  std::free(codes);
  return out;
}

// `modifiers` alone and with each combination of Caps Lock and Num Lock.
std::vector<std::uint16_t> withLockKeys(std::uint16_t modifiers, std::uint16_t numLock) {
  // Control (4) with Num Lock on Mod2 (16) gives 4, 6, 20 and 22. When no modifier carries Num
  // Lock its mask is 0, two of the four variants are duplicates, and 4 and 6 remain.
  std::vector<std::uint16_t> out;
  for (unsigned locks : {0u, unsigned{XCB_MOD_MASK_LOCK}, unsigned{numLock}, numLock | unsigned{XCB_MOD_MASK_LOCK}}) {
    const auto variant = static_cast<std::uint16_t>(modifiers | locks);
    if (std::find(out.begin(), out.end(), variant) == out.end()) out.push_back(variant);
  }
  return out;
}

}  // namespace

std::uint32_t X11HotkeyBackend::keysymFor(std::uint32_t keyCode) {
  const HotkeyKey* key = HotkeyKey::forCode(keyCode);
  if (key == nullptr) return 0;
  const std::string& name = key->name;
  // Letters, digits and punctuation: Latin-1 key symbols equal their character.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  // The function keys follow one another from F1 at 0xffbe: "f1" gives 0xffbd + 1 and "f12" gives
  // 0xffc9. A plain "f" was already returned above as a letter.
  if (name.size() >= 2 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9') return 0xffbd + std::stoul(name.substr(1));
  // "delete" is the key that erases backwards, BackSpace in X. Forward delete is 0xffff and is
  // handled in keyCodeForKeysym().
  static const std::map<std::string, std::uint32_t, std::less<>> special{
      {"return", 0xff0d}, {"tab", 0xff09},  {"space", 0x20},   {"delete", 0xff08}, {"escape", 0xff1b},
      {"left", 0xff51},   {"up", 0xff52},   {"right", 0xff53}, {"down", 0xff54}, {"print", 0xff61},
  };
  auto it = special.find(name);
  return it == special.end() ? 0 : it->second;
}

std::optional<std::uint32_t> X11HotkeyBackend::keyCodeForKeysym(std::uint32_t keysym) {
  // keysymFor() gives 0 for a key it has no symbol for, so a search for 0 could match such a key.
  if (keysym == 0) return std::nullopt;
  // Forward delete has no name in the key table but a code of its own.
  if (keysym == 0xffff) return 117;
  for (const HotkeyKey& key : HotkeyKey::all())
    if (keysymFor(key.code) == keysym) return key.code;
  return std::nullopt;
}

std::optional<std::uint32_t> X11HotkeyBackend::keyCodeForScanCode(std::uint32_t scanCode) const {
  // X key codes have eight bits; the cast below would turn 256 into 0.
  if (scanCode > 255) return std::nullopt;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x_->get());
  if (symbols == nullptr) return std::nullopt;
  // Column 0 is the symbol without Shift, the one the key table is written in.
  xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(scanCode), 0);
  xcb_key_symbols_free(symbols);
  return keyCodeForKeysym(keysym);
}

std::uint16_t X11HotkeyBackend::modifierMaskFor(std::uint32_t bits) {
  std::uint16_t mask = 0;
  // Stored bits and X bits differ in order: stored 9, control and command, becomes 4 + 64 = 68.
  if (bits & 1) mask |= XCB_MOD_MASK_CONTROL;
  if (bits & 2) mask |= XCB_MOD_MASK_1;  // option is Alt
  if (bits & 4) mask |= XCB_MOD_MASK_SHIFT;
  if (bits & 8) mask |= XCB_MOD_MASK_4;  // command is Super
  return mask;
}

std::unique_ptr<X11HotkeyBackend> X11HotkeyBackend::connect() {
  auto x = X11Connection::open();
  if (!x) return nullptr;
  return std::unique_ptr<X11HotkeyBackend>(new X11HotkeyBackend(std::move(x)));
}

X11HotkeyBackend::X11HotkeyBackend(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {
  notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->get()), QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11HotkeyBackend::~X11HotkeyBackend() { removeAll(); }

std::uint16_t X11HotkeyBackend::numLockMask() {
  // Usually Mod2, but the modifier map decides.
  xcb_connection_t* c = x_->get();
  std::vector<xcb_keycode_t> numLock = keycodesFor(c, numLockKeysym);
  if (numLock.empty()) return 0;
  xcb_get_modifier_mapping_reply_t* map =
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (map == nullptr) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
  const int perModifier = map->keycodes_per_modifier;
  std::uint16_t mask = 0;
  // The map is eight rows of perModifier codes, from Shift to Mod5, and the row number is the bit.
  // Num Lock found in row 4 gives 1 << 4 = 16, which is Mod2.
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
    for (int k = 0; k < perModifier; ++k)
      if (std::find(numLock.begin(), numLock.end(), codes[modifier * perModifier + k]) != numLock.end()) {
        mask = static_cast<std::uint16_t>(1u << modifier);
        break;
      }
  std::free(map);
  return mask;
}

HotkeyStatus X11HotkeyBackend::add(const Hotkey& hotkey, std::uint32_t id) {
  // An id has one combination at a time. Adding it again gives up the old one and makes the id the
  // newest of those sharing the new one.
  remove(id);
  xcb_connection_t* c = x_->get();
  if (xcb_connection_has_error(c)) return {HotkeyStatus::Kind::refused, 0, {}};
  std::uint32_t keysym = keysymFor(hotkey.keyCode);
  std::vector<xcb_keycode_t> codes = keysym != 0 ? keycodesFor(c, keysym) : std::vector<xcb_keycode_t>{};
  // Each round trip below may read events into the connection's queue, where
  // the socket notifier can't see them: they are read once this is done.
  readEventsLater();
  if (codes.empty()) return {HotkeyStatus::Kind::refused, 0, {}};
  // When several keys carry the symbol, only the first is grabbed.
  const Combination combination{codes.front(), modifierMaskFor(hotkey.modifiers.rawValue)};

  auto it = held_.find(combination);
  if (it == held_.end()) {
    Held held;
    for (std::uint16_t modifiers : withLockKeys(combination.modifiers, numLockMask())) {
      xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, x_->root(), modifiers, combination.keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      xcb_generic_error_t* error = xcb_request_check(c, cookie);
      // A broken connection also yields no error object, so a missing error alone doesn't prove
      // that the grab was made.
      if (error == nullptr && xcb_connection_has_error(c)) return {HotkeyStatus::Kind::refused, 0, {}};
      if (error != nullptr) {
        // The server answers BadAccess when another client already holds the same grab.
        HotkeyStatus status = error->error_code == XCB_ACCESS
                                  ? HotkeyStatus{HotkeyStatus::Kind::taken, 0, {}}
                                  : HotkeyStatus{HotkeyStatus::Kind::refused, error->error_code, {}};
        std::free(error);
        // Gives back the variants already granted. This combination isn't in held_ yet, so no
        // later remove() could release them.
        ungrab(combination, held.grabbed);
        return status;
      }
      held.grabbed.push_back(modifiers);
    }
    it = held_.emplace(combination, std::move(held)).first;
  }
  it->second.ids.push_back(id);
  ids_[id] = combination;
  return {};
}

void X11HotkeyBackend::ungrab(const Combination& combination, const std::vector<std::uint16_t>& grabbed) {
  for (std::uint16_t modifiers : grabbed) xcb_ungrab_key(x_->get(), combination.keycode, x_->root(), modifiers);
  // Ungrabbing has no reply to wait for, so without the flush the requests could sit in xcb's
  // buffer and the keys stay taken.
  xcb_flush(x_->get());
}

void X11HotkeyBackend::remove(std::uint32_t id) {
  auto found = ids_.find(id);
  if (found == ids_.end()) return;
  // The combination is looked up before the erase, which invalidates `found`.
  auto it = held_.find(found->second);
  ids_.erase(found);
  if (it == held_.end()) return;
  std::erase(it->second.ids, id);
  if (!it->second.ids.empty()) return;
  // Comes before the erase below, because both arguments live in the map entry.
  ungrab(it->first, it->second.grabbed);
  held_.erase(it);
}

void X11HotkeyBackend::removeAll() {
  for (const auto& [combination, held] : held_) ungrab(combination, held.grabbed);
  held_.clear();
  ids_.clear();
}

void X11HotkeyBackend::readEventsLater() {
  // Queued, so it runs from the event loop after add() has returned, and a handler is never called
  // in the middle of it.
  QMetaObject::invokeMethod(this, [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11HotkeyBackend::readEvents() {
  xcb_connection_t* c = x_->get();
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
      const auto state = static_cast<std::uint16_t>(press->state & keyboardModifiers);
      std::optional<std::uint32_t> id;
      // The state must equal a grabbed mask exactly. `ids` is never empty here, as remove() drops
      // an entry along with its last id.
      for (const auto& [combination, held] : held_)
        if (combination.keycode == press->detail &&
            std::find(held.grabbed.begin(), held.grabbed.end(), state) != held.grabbed.end())
          id = held.ids.back();
      // The handler may change the grabs; call it outside the walk.
      if (id) {
        // Stored before the call, so a handler that asks lastPressTime() gets the time of this
        // press.
        lastPressTime_ = press->time;
        pressed(*id);
      }
    }
    std::free(event);
  }
  // A lost connection stays readable for ever: stop listening to it.
  if (xcb_connection_has_error(c) && notifier_ != nullptr) notifier_->setEnabled(false);
}

}  // namespace pictrove
