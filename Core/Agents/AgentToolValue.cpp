#include "Core/Agents/AgentToolValue.h"

namespace pictrove {

std::optional<AgentToolValue> AgentToolValue::fromJson(const AgentJSON& json) {
  if (json.is_string()) return AgentToolValue(json.get<std::string>());
  if (json.is_boolean()) return AgentToolValue(json.get<bool>());
  if (json.is_number()) return AgentToolValue(json.get<double>());
  if (json.is_array()) {
    Array array;
    for (const auto& element : json) {
      auto value = fromJson(element);
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
    return AgentToolValue(std::move(array));
  }
  if (json.is_object()) {
    Object object;
    for (auto it = json.begin(); it != json.end(); ++it) {
      auto value = fromJson(it.value());
      if (!value) return std::nullopt;
      object.emplace(it.key(), std::move(*value));
    }
    return AgentToolValue(std::move(object));
  }
  return std::nullopt;
}

}  // namespace pictrove
