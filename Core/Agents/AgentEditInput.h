#pragma once
// The capture an edit works on: a file (absolute once parsed) or the most
// recent capture.
#include <optional>
#include <string>

namespace pictrove {

struct AgentEditInput {
  std::optional<std::string> file;  // absent for the last capture

  static AgentEditInput path(std::string file) { return {std::move(file)}; }
  static AgentEditInput last() { return {}; }
  bool isLast() const { return !file; }

  friend bool operator==(const AgentEditInput&, const AgentEditInput&) = default;
};

}  // namespace pictrove
