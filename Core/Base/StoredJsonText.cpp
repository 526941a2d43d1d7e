#include "Core/Base/StoredJsonText.h"

#include <nlohmann/json.hpp>

namespace pictrove::StoredJsonText {

namespace {

// nlohmann::json keeps object members sorted by their bytes.
std::string sortedText(const Json& value, int indent) {
  nlohmann::json sorted = value;
  std::string text = sorted.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  // Outside strings JSON text has no "/", so every one is inside a string.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string compact(const Json& value) { return sortedText(value, -1); }

std::string pretty(const Json& value) { return sortedText(value, 2); }

}  // namespace pictrove::StoredJsonText
