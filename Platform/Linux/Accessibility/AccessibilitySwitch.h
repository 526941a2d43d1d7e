#pragma once
// Turns the session's accessibility on while something of ours needs other
// programs' elements, and puts it back once nothing does. Each user holds it
// under a name of its own; a session that had it on already is left alone.
// The switch is asked and set on a lane of its own: a bus launcher slow to
// answer holds up that lane, never the windows.
#include <memory>
#include <set>
#include <string>

namespace pictrove {

class AccessibilityStatus;

class AccessibilitySwitch {
 public:
  static constexpr const char* lane = "Accessibility";

  explicit AccessibilitySwitch(std::shared_ptr<AccessibilityStatus> status);
  // Puts the session back when it is dropped with holders left.
  ~AccessibilitySwitch();
  AccessibilitySwitch(const AccessibilitySwitch&) = delete;
  AccessibilitySwitch& operator=(const AccessibilitySwitch&) = delete;

  // `user` needs the elements (`needed`) or no longer does.
  void hold(const std::string& user, bool needed);
  bool isHeld() const { return !users_.empty(); }

 private:
  // Touched on the lane only.
  struct Session {
    std::shared_ptr<AccessibilityStatus> status;
    // We switched it on, so we switch it off again.
    bool turnedOn = false;
  };
  void turnOn();
  void putBack();

  std::shared_ptr<Session> session_;
  std::set<std::string> users_;
};

}  // namespace pictrove
