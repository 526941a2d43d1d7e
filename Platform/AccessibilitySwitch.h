#pragma once
// Turns the session's accessibility on while something of ours needs other
// programs' elements, and puts it back once nothing does. Each user holds it
// under a name of its own; a session that had it on already is left alone.
#include <optional>
#include <set>
#include <string>

namespace pictrove {

class AccessibilityStatus;

class AccessibilitySwitch {
 public:
  explicit AccessibilitySwitch(AccessibilityStatus& status) : status_(status) {}
  // Puts the session back when it is dropped with holders left.
  ~AccessibilitySwitch();
  AccessibilitySwitch(const AccessibilitySwitch&) = delete;
  AccessibilitySwitch& operator=(const AccessibilitySwitch&) = delete;

  // `user` needs the elements (`needed`) or no longer does.
  void hold(const std::string& user, bool needed);
  bool isHeld() const { return !users_.empty(); }

 private:
  void putBack();

  AccessibilityStatus& status_;
  std::set<std::string> users_;
  // We switched it on, so we switch it off again.
  bool turnedOn_ = false;
};

}  // namespace pictrove
