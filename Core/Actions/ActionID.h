#pragma once
#include <compare>
#include <functional>
#include <string>

#include "Core/Json.h"

namespace pictrove {

// The stable identifier of an action, as stored settings, the palette recents
// and the action runner name it. Any string is an identifier, even one that
// names no catalogue row.
struct ActionID {
  std::string rawValue;

  ActionID() = default;
  ActionID(std::string raw) : rawValue(std::move(raw)) {}  // NOLINT: written as a plain string
  ActionID(const char* raw) : rawValue(raw) {}             // NOLINT

  const std::string& description() const { return rawValue; }

  friend bool operator==(const ActionID&, const ActionID&) = default;
  friend auto operator<=>(const ActionID& a, const ActionID& b) { return a.rawValue <=> b.rawValue; }

  Json toJson() const { return rawValue; }
  static std::optional<ActionID> fromJson(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return ActionID(v.get<std::string>());
  }
};

}  // namespace pictrove

template <>
struct std::hash<pictrove::ActionID> {
  std::size_t operator()(const pictrove::ActionID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};
