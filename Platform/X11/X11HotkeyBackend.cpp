#include "Platform/X11/X11HotkeyBackend.h"

#include <cstdlib>

#include <QSocketNotifier>
#include <xcb/xcb_keysyms.h>

#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/HotkeyModifiers.h"

namespace pictrove {

namespace {

constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

std::uint32_t X11HotkeyBackend::keysymFor(std::uint32_t keyCode) {
  const HotkeyKey* key = HotkeyKey::forCode(keyCode);
  if (key == nullptr) return 0;
  const std::string& name = key->name;
  // Letters, digits and punctuation: Latin-1 key symbols equal their character.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  if (name.size() >= 2 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9') return 0xffbd + std::stoul(name.substr(1));
  static const std::map<std::string, std::uint32_t, std::less<>> special{
      {"return", 0xff0d}, {"tab", 0xff09},  {"space", 0x20},   {"delete", 0xff08}, {"escape", 0xff1b},
      {"left", 0xff51},   {"up", 0xff52},   {"right", 0xff53}, {"down", 0xff54},
  };
  auto it = special.find(name);
  return it == special.end() ? 0 : it->second;
}

std::optional<std::uint32_t> X11HotkeyBackend::keyCodeForKeysym(std::uint32_t keysym) {
  if (keysym == 0) return std::nullopt;
  // Forward delete has no name in the key table but a code of its own.
  if (keysym == 0xffff) return 117;
  for (const HotkeyKey& key : HotkeyKey::all())
    if (keysymFor(key.code) == keysym) return key.code;
  return std::nullopt;
}

std::optional<std::uint32_t> X11HotkeyBackend::keyCodeForScanCode(std::uint32_t scanCode) const {
  if (scanCode > 255) return std::nullopt;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x_->get());
  if (symbols == nullptr) return std::nullopt;
  xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(scanCode), 0);
  xcb_key_symbols_free(symbols);
  return keyCodeForKeysym(keysym);
}

std::uint16_t X11HotkeyBackend::modifierMaskFor(std::uint32_t bits) {
  std::uint16_t mask = 0;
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

HotkeyStatus X11HotkeyBackend::add(const Hotkey& hotkey, std::uint32_t id) {
  remove(id);
  xcb_connection_t* c = x_->get();
  std::uint32_t keysym = keysymFor(hotkey.keyCode);
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = keysym != 0 ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr;
  xcb_key_symbols_free(symbols);
  if (codes == nullptr || codes[0] == XCB_NO_SYMBOL) {
    std::free(codes);
    return {HotkeyStatus::Kind::refused, 0};
  }
  xcb_keycode_t keycode = codes[0];
  std::free(codes);

  std::uint16_t modifiers = modifierMaskFor(hotkey.modifiers.rawValue);
  std::vector<Grab> grabs;
  HotkeyStatus status;
  for (std::uint16_t variant : lockVariants) {
    Grab grab{keycode, static_cast<std::uint16_t>(modifiers | variant)};
    xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, x_->root(), grab.modifiers, grab.keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      status = error->error_code == XCB_ACCESS ? HotkeyStatus{HotkeyStatus::Kind::taken, 0}
                                               : HotkeyStatus{HotkeyStatus::Kind::refused, error->error_code};
      std::free(error);
      break;
    }
    grabs.push_back(grab);
  }
  if (!status.ok()) {
    ungrab(grabs);
    return status;
  }
  grabs_[id] = std::move(grabs);
  xcb_flush(c);
  return status;
}

void X11HotkeyBackend::ungrab(const std::vector<Grab>& grabs) {
  for (const Grab& grab : grabs) xcb_ungrab_key(x_->get(), grab.keycode, x_->root(), grab.modifiers);
  xcb_flush(x_->get());
}

void X11HotkeyBackend::remove(std::uint32_t id) {
  auto it = grabs_.find(id);
  if (it == grabs_.end()) return;
  ungrab(it->second);
  grabs_.erase(it);
}

void X11HotkeyBackend::removeAll() {
  for (const auto& [id, grabs] : grabs_) ungrab(grabs);
  grabs_.clear();
}

void X11HotkeyBackend::readEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(x_->get())) {
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
      auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
      std::uint16_t state = press->state & relevantModifiers;
      std::optional<std::uint32_t> pressed;
      for (const auto& [id, grabs] : grabs_) {
        const Grab& g = grabs.front();
        if (g.keycode == press->detail && (g.modifiers & relevantModifiers) == state) pressed = id;
      }
      // The handler may change the grabs; call it outside the walk.
      if (pressed && handler_) handler_(*pressed);
    }
    std::free(event);
  }
}

}  // namespace pictrove
