#pragma once
#include "Platform/LoginItem.h"

namespace pictrove {

// Remembers the switch; `failure`, when set, is what the next change answers.
class FakeLoginItem final : public LoginItem {
 public:
  bool enabled = false;
  std::optional<std::string> failure;
  int changes = 0;

  bool isEnabled() const override { return enabled; }
  std::optional<std::string> setEnabled(bool on) override {
    ++changes;
    if (failure) return failure;
    enabled = on;
    return std::nullopt;
  }
};

}  // namespace pictrove
