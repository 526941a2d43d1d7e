/*
 * Typed reads from JSON values, member lookup, and parsing and writing that report bad input
 * without exceptions. The reads convert no strings or Booleans to numbers, and they write `out`
 * only on success, so a caller's default survives a failed read.
 */
#include "Core/Base/Json.h"

#include <cmath>
#include <limits>

namespace pictrove::json {

bool read(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool read(const Json& v, std::int64_t& out) {
  // The library counts unsigned numbers as integers too, so they are left to the next branch,
  // which checks their range.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    out = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (v.is_number_float()) {
    // A whole number written as 5.0 still reads; 5.5 or 1e30 does not fit.
    double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) return false;
    // The bound is 2^63. As a double it is exact and one past the largest int64, so it is refused
    // above, while -2^63 still fits. Casting a value outside this range would be undefined.
    if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return false;
    out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}

bool read(const Json& v, int& out) {
  // Reads at 64 bits first, so a number too large for int is refused instead of cut short.
  std::int64_t wide = 0;
  if (!read(v, wide)) return false;
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(wide);
  return true;
}

bool read(const Json& v, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return true;
}

bool read(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // Points into `object`, so it is good only while that lives and the member stays.
  return it == object.end() ? nullptr : &*it;
}

namespace {

bool nestsDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false, escaped = false;
  // Brackets inside strings don't count, and `escaped` keeps a `\"` from ending the string. Stray
  // closing brackets are ignored here and left for the parser to refuse.
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> parse(std::string_view text) {
  // Comes before the parser, so text nested too deep is refused before any value is built.
  if (nestsDeeperThan(text, maxDepth)) return std::nullopt;
  Json v = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

std::string dump(const Json& v) {
  // Invalid UTF-8 in a string is written as the replacement character; the library's default would
  // throw.
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace pictrove::json
