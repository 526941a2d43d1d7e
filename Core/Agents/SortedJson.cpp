/*
 * Writes JSON text in two layouts that share one routine for scalars and keys. The compact form is
 * a single dump, while the pretty form walks the value recursively and lays out the lines itself.
 */
#include "Core/Agents/SortedJson.h"

namespace pictrove::SortedJson {

namespace {

std::string scalar(const nlohmann::json& value) {
  // Indent -1 keeps the text on one line, and the replace handler turns invalid UTF-8 into U+FFFD
  // where the default would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void writePretty(const nlohmann::json& value, int depth, std::string& out) {
  // At depth 1 members are indented by 4 spaces and the closing bracket by 2.
  const std::string inner(static_cast<std::size_t>(depth + 1) * 2, ' ');
  const std::string outer(static_cast<std::size_t>(depth) * 2, ' ');
  if (value.is_object() && !value.empty()) {
    out += "{\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      out += inner + scalar(it.key()) + " : ";
      writePretty(it.value(), depth + 1, out);
    }
    out += "\n" + outer + "}";
  } else if (value.is_array() && !value.empty()) {
    out += "[\n";
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ",\n";
      first = false;
      out += inner;
      writePretty(element, depth + 1, out);
    }
    out += "\n" + outer + "]";
  } else {
    // Empty objects and arrays also come here, so they stay {} and [].
    out += scalar(value);
  }
}

}  // namespace

std::string compact(const nlohmann::json& value) {
  try {
    return scalar(value);
  } catch (const std::exception&) {
    return "{}";
  }
}

std::string pretty(const nlohmann::json& value) {
  try {
    std::string out;
    writePretty(value, 0, out);
    return out;
  } catch (const std::exception&) {
    return "{}";
  }
}

}  // namespace pictrove::SortedJson
