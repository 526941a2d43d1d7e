/*
 * Typed reads on top of the virtual `value` lookup, and the in-memory store that implements it.
 * Each typed getter fetches the value once through the derived class and lets the json::read
 * overload for its output type decide whether it fits, so a missing key and a value of the wrong
 * type both come back as nothing.
 */
#include "Core/Base/DefaultsStore.h"

namespace pictrove {

std::optional<Json> DefaultsStore::record(std::string_view key) const {
  auto v = value(key);
  if (!v || !(v->is_object() || v->is_array())) return std::nullopt;
  return v;
}

std::optional<bool> DefaultsStore::boolValue(std::string_view key) const {
  auto v = value(key);
  bool out = false;
  if (!v || !json::read(*v, out)) return std::nullopt;
  return out;
}

std::optional<std::string> DefaultsStore::stringValue(std::string_view key) const {
  auto v = value(key);
  std::string out;
  if (!v || !json::read(*v, out)) return std::nullopt;
  return out;
}

std::optional<double> DefaultsStore::doubleValue(std::string_view key) const {
  auto v = value(key);
  double out = 0;
  if (!v || !json::read(*v, out)) return std::nullopt;
  return out;
}

std::optional<std::int64_t> DefaultsStore::intValue(std::string_view key) const {
  auto v = value(key);
  std::int64_t out = 0;
  // Goes by json::read's whole-number rule: a stored 5.0 gives 5, a stored 5.5 gives nothing.
  if (!v || !json::read(*v, out)) return std::nullopt;
  return out;
}

std::optional<Json> MemoryDefaultsStore::value(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryDefaultsStore::setValue(std::string_view key, const Json& value) {
  // Replaces a value already under the key, where a plain insert would keep the old one.
  values_.insert_or_assign(std::string(key), value);
}

void MemoryDefaultsStore::removeValue(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

}  // namespace pictrove
