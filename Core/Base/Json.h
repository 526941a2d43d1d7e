#pragma once
// JSON values and the tolerant field reads every stored record uses.
//
// Records keep their keys in declaration order when encoded, so the document
// type is the insertion-ordered one.
//
// A read never throws: an absent key, a null, a value of the wrong JSON type,
// a number that does not fit or a string that names no case leaves the target
// untouched and returns false, so the target keeps its fallback.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace pictrove {

using Json = nlohmann::ordered_json;

// A value type with `static std::optional<T> fromJson(const Json&)`.
template <class T>
concept JsonDecodable = requires(const Json& j) {
  { T::fromJson(j) } -> std::same_as<std::optional<T>>;
};

// An enumeration with `bool fromString(std::string_view, E&)` and
// `std::string_view toString(E)` found by argument-dependent lookup.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(std::string_view s, E& e) {
  { fromString(s, e) } -> std::same_as<bool>;
  { toString(e) } -> std::convertible_to<std::string_view>;
};

namespace json {

bool read(const Json& v, bool& out);
bool read(const Json& v, std::int64_t& out);
bool read(const Json& v, int& out);
bool read(const Json& v, double& out);
bool read(const Json& v, std::string& out);

template <NamedEnum E>
bool read(const Json& v, E& out) {
  if (!v.is_string()) return false;
  E parsed{};
  if (!fromString(v.get_ref<const std::string&>(), parsed)) return false;
  out = parsed;
  return true;
}

template <JsonDecodable T>
bool read(const Json& v, T& out) {
  auto decoded = T::fromJson(v);
  if (!decoded) return false;
  out = std::move(*decoded);
  return true;
}

// Null reads as nothing (the fallback), like an absent key.
template <class T>
bool read(const Json& v, std::optional<T>& out) {
  if (v.is_null()) return false;
  T inner{};
  if (!read(v, inner)) return false;
  out = std::move(inner);
  return true;
}

// All or nothing: one unreadable element fails the list.
template <class T>
bool read(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return false;
  std::vector<T> items;
  items.reserve(v.size());
  for (const auto& element : v) {
    T item{};
    if (!read(element, item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// Element by element: unreadable elements are skipped. Fails only when `v` is
// not an array.
template <class T>
bool readEach(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return false;
  std::vector<T> items;
  for (const auto& element : v) {
    T item{};
    if (read(element, item)) items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// The member `key` of object `object`, or nullptr when `object` is no object
// or lacks the key.
const Json* member(const Json& object, std::string_view key);

// Tolerant read of one member of an object.
template <class T>
bool field(const Json& object, std::string_view key, T& out) {
  const Json* v = member(object, key);
  return v != nullptr && read(*v, out);
}

// Encoding of the types the reads above know.
inline Json write(bool v) { return v; }
inline Json write(std::int64_t v) { return v; }
inline Json write(int v) { return v; }
inline Json write(double v) { return v; }
inline Json write(const std::string& v) { return v; }
inline Json write(std::string_view v) { return std::string(v); }
inline Json write(const char* v) { return std::string(v); }

template <NamedEnum E>
Json write(E v) {
  return std::string(toString(v));
}

template <class T>
  requires requires(const T& t) {
    { t.toJson() } -> std::same_as<Json>;
  }
Json write(const T& v) {
  return v.toJson();
}

template <class T>
Json write(const std::vector<T>& items) {
  Json array = Json::array();
  for (const auto& item : items) array.push_back(write(item));
  return array;
}

// Writes `value` under `key`; an absent optional writes nothing.
template <class T>
void put(Json& object, std::string_view key, const T& value) {
  object[std::string(key)] = write(value);
}
template <class T>
void put(Json& object, std::string_view key, const std::optional<T>& value) {
  if (value) object[std::string(key)] = write(*value);
}

// Arrays and objects nested deeper than this are refused: no stored record
// comes near it, and writing or freeing a value recurses once per level.
inline constexpr std::size_t maxDepth = 256;

// Parses text without throwing; nullopt when it is not JSON or nests deeper
// than maxDepth.
std::optional<Json> parse(std::string_view text);

// Compact text, keys in insertion order, invalid UTF-8 replaced.
std::string dump(const Json& v);

}  // namespace json
}  // namespace pictrove
