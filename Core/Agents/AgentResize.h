#pragma once
// How a resize edit gives the new size.
#include <cstdint>
#include <optional>
#include <variant>

namespace pictrove {

struct AgentResize {
  // A factor, 0.5 for half the size.
  struct Scale {
    double factor = 1;
    friend bool operator==(const Scale&, const Scale&) = default;
  };
  // A size in pixels; with one side only, the other keeps the proportions.
  struct Size {
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    friend bool operator==(const Size&, const Size&) = default;
  };

  std::variant<Scale, Size> value;

  static AgentResize scale(double factor) { return {Scale{factor}}; }
  static AgentResize size(std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
    return {Size{width, height}};
  }

  friend bool operator==(const AgentResize&, const AgentResize&) = default;
};

}  // namespace pictrove
