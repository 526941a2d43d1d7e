#pragma once
// JSON text as stored files and sync values are written: the members of every
// object sorted by their bytes and "/" inside strings written as "\/", so the
// same value always gives the same bytes here and on the other platform.
#include <string>

#include "Core/Base/Json.h"

namespace pictrove::StoredJsonText {

// No whitespace; bare scalars are fine ("true", "\"png\"").
std::string compact(const Json& value);

// Two-space indentation, one member per line.
std::string pretty(const Json& value);

// A string as `compact` writes it, quotes included, for a file written a
// piece at a time; and the text the string reads back as, which differs
// only where `text` is no UTF-8 (each bad sequence stands for U+FFFD).
std::string string(std::string_view text, std::string* readBack = nullptr);

// The record `text` holds, or nullopt when it is no JSON or no such record.
template <JsonDecodable T>
std::optional<T> read(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  return T::fromJson(*parsed);
}

}  // namespace pictrove::StoredJsonText
