#pragma once
// The capture shortcuts' presses (and the tray's capture items) that come
// while a capture is under way: the gate would turn each away unseen. One
// that comes while the capture finishes by itself (the desktop answering,
// the file being written) waits its turn and starts once the captures
// before it have ended, in the order pressed. One that comes while the
// person picks or a countdown runs, or that waited too long, doesn't start,
// and once the captures have ended (before, the notice would be hidden
// with our other windows) the short notice says which.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <QObject>
#include <QString>

#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

class AppState;

class CapturePresses final : public QObject {
 public:
  struct Uses {
    AppState& state;
    // A picker or a countdown, a capture's or a recording's, waits for the person.
    std::function<bool()> personAtPick;
    // The short notice.
    std::function<void(const QString&)> tell;
  };

  // How many presses wait at most, and for how long.
  static constexpr std::size_t mostWaiting = 8;
  static constexpr std::chrono::seconds longestWait{20};

  explicit CapturePresses(Uses uses);

  // Runs `start`, the flow of `action`, after the caller returns, or once
  // the captures before it have ended.
  void press(HotkeyAction action, std::function<void()> start);
  // Another road turned a press of `action` away while the person picked:
  // said with the others.
  void refusedWhilePicking(HotkeyAction action);
  // How many presses wait their turn.
  std::size_t waiting() const { return waiting_.size(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Waiting {
    HotkeyAction action;
    std::function<void()> start;
    Clock::time_point since;
  };
  enum class Why { personPicking, tooMany, tooLong };
  // Starts the next press whose turn has come, if no capture is under way.
  void next();
  void notStarted(HotkeyAction action, Why why);
  // Says which presses didn't start, once no capture is under way.
  void tellWhenDone();

  Uses uses_;
  std::deque<Waiting> waiting_;
  // A press's flow is about to start: the gate isn't closed yet.
  bool starting_ = false;
  std::map<Why, std::vector<HotkeyAction>> untold_;
};

}  // namespace pictrove
