#pragma once
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include <QObject>

#include "Platform/HotkeyBackend.h"
#include "Platform/X11/X11Connection.h"

class QSocketNotifier;

namespace pictrove {

// Hot keys as passive key grabs on the root window, one per lock-key variant
// (Caps Lock, Num Lock), on a connection of their own whose events the Qt
// event loop reads. Ids that share a key combination share its grabs: the
// combination stays grabbed until the last of them is removed, and a press
// goes to the one added last.
class X11HotkeyBackend final : public QObject, public HotkeyBackend {
 public:
  static std::unique_ptr<X11HotkeyBackend> connect();
  ~X11HotkeyBackend() override;

  HotkeyStatus add(const Hotkey& hotkey, std::uint32_t id) override;
  void remove(std::uint32_t id) override;
  void removeAll() override;
  std::optional<std::uint32_t> keyCodeForScanCode(std::uint32_t scanCode) const override;
  std::uint32_t lastPressTime() const override { return lastPressTime_; }

  // The X key symbol of a stored key code; 0 for a code no key has.
  static std::uint32_t keysymFor(std::uint32_t keyCode);
  // The key table read backwards: the stored key code of a key symbol.
  static std::optional<std::uint32_t> keyCodeForKeysym(std::uint32_t keysym);
  // The X modifier mask of stored modifier bits.
  static std::uint16_t modifierMaskFor(std::uint32_t modifierBits);

 private:
  struct Combination {
    std::uint8_t keycode;
    std::uint16_t modifiers;
    auto operator<=>(const Combination&) const = default;
  };
  struct Held {
    std::vector<std::uint16_t> grabbed;  // the modifier masks grabbed, lock variants included
    std::vector<std::uint32_t> ids;      // oldest first
  };
  explicit X11HotkeyBackend(std::unique_ptr<X11Connection> x);
  std::uint16_t numLockMask();
  void readEvents();
  void readEventsLater();
  void ungrab(const Combination& combination, const std::vector<std::uint16_t>& grabbed);

  std::unique_ptr<X11Connection> x_;
  QSocketNotifier* notifier_ = nullptr;
  std::map<Combination, Held> held_;
  std::map<std::uint32_t, Combination> ids_;
  std::uint32_t lastPressTime_ = 0;
};

}  // namespace pictrove
