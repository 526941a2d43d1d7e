#pragma once
#include "Platform/DesktopKeyBindings.h"

namespace pictrove {

// Ours as a list in memory; `writes` counts the replacements, `refusal`
// refuses them.
class FakeDesktopKeyBindings final : public DesktopKeyBindings {
 public:
  std::vector<Binding> held;
  int writes = 0;
  std::optional<std::string> refusal;

  std::string place() const override { return "the test's key bindings"; }
  std::string removedIn() const override { return "the test's settings"; }
  std::vector<Binding> ours() override { return held; }
  std::optional<std::string> replaceOurs(const std::vector<Binding>& bindings) override {
    if (refusal) return refusal;
    ++writes;
    held = bindings;
    return std::nullopt;
  }
};

}  // namespace pictrove
