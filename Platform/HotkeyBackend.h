#pragma once
// System-wide hot keys. Key codes are the stored (macOS virtual) key codes;
// the backend maps them to its own keys at this edge.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Core/Hotkeys/Hotkey.h"

namespace pictrove {

struct HotkeyStatus {
  // pending: the desktop hasn't answered yet whether it binds the key.
  enum class Kind { registered, taken, refused, pending };
  Kind kind = Kind::registered;
  int code = 0;  // the backend's error number for `refused`
  std::string reason;  // the backend's own sentence for `refused` and `pending`, when it has one

  bool ok() const { return kind == Kind::registered; }
};

class HotkeyBackend {
 public:
  virtual ~HotkeyBackend() = default;

  // Registers `hotkey` under `id`; a press later calls the handler with `id`.
  virtual HotkeyStatus add(const Hotkey& hotkey, std::uint32_t id) = 0;
  // What `id` does, given before it is added: `name` the same from one start
  // to the next, `title` the action's name, for a desktop that keeps the
  // shortcuts in its own settings and shows them there.
  virtual void describe(std::uint32_t /*id*/, const std::string& /*name*/, const std::string& /*title*/) {}
  virtual void remove(std::uint32_t id) = 0;
  virtual void removeAll() = 0;

  // Called on the main thread for every press of a registered key.
  void setHandler(std::function<void(std::uint32_t id)> handler) { handler_ = std::move(handler); }
  // Called when what `add` answers may have changed (the desktop said late
  // whether it takes shortcuts at all, or which of them it bound): every key
  // is best added again.
  void setAvailabilityHandler(std::function<void()> handler) { availability_ = std::move(handler); }

  // The stored key code of the key with this scan code, as the keyboard's
  // first level names it; none when the backend cannot tell.
  virtual std::optional<std::uint32_t> keyCodeForScanCode(std::uint32_t) const { return std::nullopt; }
  // The server time of the last press handed to the handler; 0 when unknown.
  // A window opened by a shortcut shows it to the window manager as the
  // user's last interaction, so that it may take the focus.
  virtual std::uint32_t lastPressTime() const { return 0; }

 protected:
  // What every backend tells its handlers: a press of `id`, and that its
  // answers may have changed. False when nobody listens for presses.
  bool pressed(std::uint32_t id) const {
    if (!handler_) return false;
    handler_(id);
    return true;
  }
  void availabilityChanged() const {
    if (availability_) availability_();
  }

 private:
  std::function<void(std::uint32_t)> handler_;
  std::function<void()> availability_;
};

}  // namespace pictrove
