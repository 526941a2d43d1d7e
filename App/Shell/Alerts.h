#pragma once
#include <string>

namespace pictrove {

// Alerts the person must acknowledge.
class Alerts {
 public:
  virtual ~Alerts() = default;
  // An alert with the single default button "OK", in front of every window.
  virtual void show(const std::string& message, const std::string& informativeText) = 0;
};

}  // namespace pictrove
