#pragma once
// Opening the application when the person logs in.
#include <optional>
#include <string>

namespace pictrove {

class LoginItem {
 public:
  virtual ~LoginItem() = default;

  virtual bool isEnabled() const = 0;
  // Turns it on or off; the sentence to show when that failed.
  virtual std::optional<std::string> setEnabled(bool enabled) = 0;
};

}  // namespace pictrove
