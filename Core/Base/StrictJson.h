#pragma once
// Reads for records that are unreadable as a whole when one member is wrong.
#include <optional>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove::strictJson {

// A required member: it must be present and read.
template <class T>
bool required(const Json& object, std::string_view key, T& out) {
  const Json* v = json::member(object, key);
  return v != nullptr && json::read(*v, out);
}

// An optional member: absent and null read as nothing (true); any other value
// must read, else false.
template <class T>
bool optionalMember(const Json& object, std::string_view key, std::optional<T>& out) {
  const Json* v = json::member(object, key);
  if (v == nullptr || v->is_null()) return true;
  T value{};
  if (!json::read(*v, value)) return false;
  out = std::move(value);
  return true;
}

}  // namespace pictrove::strictJson
