#pragma once
// The value of one argument of an MCP tool call. A JSON integer arrives as a
// number; there is no null.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Agents/AgentJSON.h"

namespace pictrove {

struct AgentToolValue {
  using Array = std::vector<AgentToolValue>;
  using Object = std::map<std::string, AgentToolValue>;

  std::variant<std::string, double, bool, Array, Object> value;

  AgentToolValue() = default;
  AgentToolValue(std::string s) : value(std::move(s)) {}
  AgentToolValue(const char* s) : value(std::string(s)) {}
  AgentToolValue(double n) : value(n) {}
  AgentToolValue(int n) : value(static_cast<double>(n)) {}
  AgentToolValue(bool b) : value(b) {}
  AgentToolValue(Array a) : value(std::move(a)) {}
  AgentToolValue(Object o) : value(std::move(o)) {}

  const std::string* string() const { return std::get_if<std::string>(&value); }
  const double* number() const { return std::get_if<double>(&value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }
  const Array* array() const { return std::get_if<Array>(&value); }
  const Object* object() const { return std::get_if<Object>(&value); }

  // Nothing for null, or anything holding a null.
  static std::optional<AgentToolValue> fromJson(const AgentJSON& json);

  friend bool operator==(const AgentToolValue& a, const AgentToolValue& b) { return a.value == b.value; }
};

}  // namespace pictrove
