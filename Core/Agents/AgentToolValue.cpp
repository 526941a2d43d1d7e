/*
 * Copies parsed JSON into the argument variant depth first, stopping at the first value the
 * variant can't hold.
 */
#include "Core/Agents/AgentToolValue.h"

namespace pictrove {

namespace {

bool read(const AgentJSON& json, AgentToolValue& out) {
  if (json.is_string()) {
    out.value = json.get<std::string>();
  } else if (json.is_boolean()) {
    out.value = json.get<bool>();
  } else if (json.is_number()) {
    // Integers land here too, so 3 becomes 3.0.
    out.value = json.get<double>();
  } else if (json.is_array()) {
    AgentToolValue::Array array(json.size());
    for (std::size_t i = 0; i < json.size(); ++i)
      if (!read(json[i], array[i])) return false;
    out.value = std::move(array);
  } else if (json.is_object()) {
    AgentToolValue::Object object;
    for (auto it = json.begin(); it != json.end(); ++it)
      if (!read(it.value(), object[it.key()])) return false;
    out.value = std::move(object);
  } else {
    // A null at any depth, as in [1, [null]], fails every level above it.
    return false;
  }
  return true;
}

}  // namespace

std::optional<AgentToolValue> AgentToolValue::fromJson(const AgentJSON& json) {
  std::optional<AgentToolValue> result(std::in_place);
  // After a failure the result still holds its default, an empty string, so it is emptied.
  if (!read(json, *result)) result.reset();
  return result;
}

}  // namespace pictrove
