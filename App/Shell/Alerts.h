#pragma once
#include <functional>
#include <string>

namespace pictrove {

// Alerts the person must acknowledge.
class Alerts {
 public:
  virtual ~Alerts() = default;
  // An alert with the single default button "OK", in front of every window.
  virtual void show(const std::string& message, const std::string& informativeText) = 0;
  // An alert with a button that does something ("Open Settings") and "Cancel";
  // where no such alert can be shown, the plain one.
  virtual void offer(const std::string& message, const std::string& informativeText, const std::string& actionTitle,
                     std::function<void()> action) {
    (void)actionTitle;
    (void)action;
    show(message, informativeText);
  }
};

}  // namespace pictrove
