#pragma once
#include <memory>
#include <map>
#include <set>

#include <QObject>

#include "Platform/InputSource.h"
#include "Platform/X11/X11Connection.h"

class QSocketNotifier;

namespace pictrove {

// XInput2 raw events selected on the root window of a connection of our own:
// they arrive whichever window has the pointer or the keyboard, and nothing
// is grabbed. Raw events carry no position or modifiers, so the pointer's
// place and the modifier state are asked at each press.
class X11InputSource final : public QObject, public InputSource {
 public:
  // Nullptr without an X server or XInput 2.
  static std::unique_ptr<X11InputSource> connect();
  ~X11InputSource() override;

  bool start(std::function<void(const InputClick&)> onClick, std::function<void(const InputKey&)> onKey) override;
  void stop() override;

  // The process of the window holding the keyboard focus, from the
  // `_NET_WM_PID` of it or a window above it; 0 when unknown.
  std::int32_t focusPid();

 private:
  X11InputSource(std::unique_ptr<X11Connection> x, std::uint8_t opcode);
  void select(std::uint32_t mask);
  void readEvents();
  void press(std::uint32_t button, std::uint32_t time);
  void key(std::uint8_t keycode);
  void readModifierMap();
  std::uint16_t heldMask() const;

  std::unique_ptr<X11Connection> x_;
  std::uint8_t opcode_;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void(const InputClick&)> onClick_;
  std::function<void(const InputKey&)> onKey_;
  std::set<std::uint32_t> down_;  // keys pressed and not yet let go: a second press is a repeat
  // The modifier mask of each modifier key, read at start. Events are read
  // in batches, after the keys may have been let go, so the modifiers of a
  // press come from the keys held with it, not from the server's state now.
  std::map<std::uint32_t, std::uint16_t> modifierKeys_;
  bool capsLock_ = false;
  std::uint32_t capsLockKey_ = 0;
  struct LastClick {
    std::uint32_t button = 0;
    std::uint32_t time = 0;
    Point point;
    int count = 0;
  } last_;
};

}  // namespace pictrove
