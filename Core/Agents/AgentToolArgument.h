#pragma once
// One argument of an MCP tool and its JSON Schema.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentJSON.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

struct AgentToolArgument {
  // The raw names are also the JSON Schema type names.
  enum class Kind { string, number, boolean, array };

  AgentToolArgument() = default;
  AgentToolArgument(std::string name, Kind kind, bool required, std::string description)
      : name(std::move(name)), kind(kind), required(required), description(std::move(description)) {}

  std::string name;
  Kind kind = Kind::string;
  bool required = false;
  std::string description;
  std::vector<std::string> choices;  // empty: any text
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::optional<std::int64_t> maxLength;
  std::optional<AgentJSON> items;  // the schema of one element
  std::optional<std::int64_t> maxItems;

  AgentJSON schema() const;

  friend bool operator==(const AgentToolArgument&, const AgentToolArgument&) = default;
};

template <>
struct EnumTraits<AgentToolArgument::Kind> {
  static constexpr std::array cases{
      EnumCase{AgentToolArgument::Kind::string, "string"}, EnumCase{AgentToolArgument::Kind::number, "number"},
      EnumCase{AgentToolArgument::Kind::boolean, "boolean"}, EnumCase{AgentToolArgument::Kind::array, "array"}};
};

}  // namespace pictrove
