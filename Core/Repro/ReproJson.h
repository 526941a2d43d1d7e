#pragma once
// Strict member reads for the repro sidecar: unlike the settings, a sidecar
// is read whole or not at all.
#include <optional>
#include <string_view>

#include "Core/Json.h"

namespace pictrove::ReproJson {

// The member must be there and have the right type.
template <class T>
bool required(const Json& object, std::string_view key, T& out) {
  const Json* v = json::member(object, key);
  return v != nullptr && json::read(*v, out);
}

// A missing or null member is absent; any other value must have the right type.
template <class T>
bool optional(const Json& object, std::string_view key, std::optional<T>& out) {
  const Json* v = json::member(object, key);
  out.reset();
  if (v == nullptr || v->is_null()) return true;
  T value{};
  if (!json::read(*v, value)) return false;
  out = std::move(value);
  return true;
}

}  // namespace pictrove::ReproJson
