#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "Core/Agents/AgentCaptureLabel.h"

namespace pictrove {

// One side of a pair as an agent names it: a file path, or the newest
// screenshot carrying a label ("last-before", "last-after").
struct PairInput {
  std::variant<std::string, AgentCaptureLabel> value;

  static PairInput file(std::string path) { return {std::move(path)}; }
  static PairInput labelled(AgentCaptureLabel label) { return {label}; }

  // Never fails: anything but the two label words is a path, kept as typed.
  static PairInput fromArgument(std::string_view argument);

  std::string description() const;

  friend bool operator==(const PairInput&, const PairInput&) = default;
};

}  // namespace pictrove
