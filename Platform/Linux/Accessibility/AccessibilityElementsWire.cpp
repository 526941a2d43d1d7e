/*
 * Translates accessibility calls to JSON and back for both ends of the wire. The asking side
 * builds a request and sends it through line(); answer() runs it against an AccessibilityElements
 * and wraps the result under "value"; the matching value function checks that result and unpacks
 * it. Shapes are checked before anything is taken out, so a damaged message comes back as none.
 * The writers and readers here must change together.
 */
#include "Platform/Linux/Accessibility/AccessibilityElementsWire.h"

#include "Platform/AccessibilityElements.h"

namespace pictrove::AccessibilityElementsWire {

namespace {

using Field = SecureInput::FocusedField;

// answer() and focusValue() both use this table, so the two directions agree. A field without a
// row gets no answer at all.
constexpr std::pair<Field, const char*> fieldNames[] = {
    {Field::unknown, "unknown"}, {Field::password, "password"}, {Field::other, "other"}};

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json node(const AccessibilityNode& n) {
  return Json{{"role", n.role},
              {"subrole", optionalText(n.subrole)},
              {"name", optionalText(n.name)},
              {"frame", Json::array({n.frame.origin.x, n.frame.origin.y, n.frame.size.width, n.frame.size.height})}};
}

// The outer optional says whether the value was readable, the inner one whether there is text:
// null gives a present but empty inner optional, while a number such as 5 gives none outright.
std::optional<std::optional<std::string>> readOptionalText(const Json& v) {
  if (v.is_null()) return std::optional<std::string>();
  if (v.is_string()) return std::optional<std::string>(v.get<std::string>());
  return std::nullopt;
}

std::optional<AccessibilityNode> readNode(const Json& v) {
  if (!v.is_object() || !v.contains("role") || !v["role"].is_string()) return std::nullopt;
  AccessibilityNode n;
  n.role = v["role"].get<std::string>();
  // A missing key reads as null, so a node without a subrole or name is still good; one of the
  // wrong type spoils the node.
  auto subrole = readOptionalText(v.value("subrole", Json(nullptr)));
  auto name = readOptionalText(v.value("name", Json(nullptr)));
  if (!subrole || !name) return std::nullopt;
  n.subrole = *subrole;
  n.name = *name;
  const Json frame = v.value("frame", Json());
  if (!frame.is_array() || frame.size() != 4) return std::nullopt;
  for (const Json& number : frame)
    if (!number.is_number()) return std::nullopt;
  // Same order as node() writes: x, y, width, height.
  n.frame = Rect(frame[0].get<double>(), frame[1].get<double>(), frame[2].get<double>(), frame[3].get<double>());
  return n;
}

std::optional<std::int32_t> readPid(const Json& request) {
  int pid = 0;
  if (!json::read(request.value("pid", Json()), pid)) return std::nullopt;
  return pid;
}

}  // namespace

// The newline marks the end of a message; ask() cuts the incoming bytes at it.
std::string line(const Json& message) { return json::dump(message) + "\n"; }

Json allowedRequest() { return Json{{"call", "allowed"}}; }

Json chainRequest(Point point, std::int32_t pid) {
  return Json{{"call", "chain"}, {"x", point.x}, {"y", point.y}, {"pid", pid}};
}

Json focusRequest(std::int32_t pid) { return Json{{"call", "focus"}, {"pid", pid}}; }

Json addressRequest(const std::optional<std::string>& windowTitle) {
  return Json{{"call", "address"}, {"windowTitle", optionalText(windowTitle)}};
}

std::optional<Json> answer(AccessibilityElements& elements, std::string_view request) {
  Json r = Json::parse(request, nullptr, false);
  // Parsing with exceptions off yields a discarded value for broken text, which is no object
  // either. The check must come first, since value() throws on anything but an object.
  if (!r.is_object()) return std::nullopt;
  std::string call;
  if (!json::read(r.value("call", Json()), call)) return std::nullopt;
  if (call == "allowed") return Json{{"value", elements.allowed()}};
  if (call == "chain") {
    double x = 0, y = 0;
    std::optional<std::int32_t> pid = readPid(r);
    if (!json::read(r.value("x", Json()), x) || !json::read(r.value("y", Json()), y) || !pid) return std::nullopt;
    Json nodes = Json::array();
    for (const AccessibilityNode& n : elements.chain(Point{x, y}, *pid)) nodes.push_back(node(n));
    return Json{{"value", std::move(nodes)}};
  }
  if (call == "focus") {
    std::optional<std::int32_t> pid = readPid(r);
    if (!pid) return std::nullopt;
    Field field = elements.focusedField(*pid);
    for (const auto& [value, name] : fieldNames)
      if (value == field) return Json{{"value", name}};
    return std::nullopt;
  }
  if (call == "address") {
    // A request without a title counts as one with a null title.
    auto title = readOptionalText(r.value("windowTitle", Json(nullptr)));
    if (!title) return std::nullopt;
    return Json{{"value", optionalText(elements.addressField(*title))}};
  }
  return std::nullopt;
}

std::optional<bool> allowedValue(const Json& answer) {
  if (!answer.is_object() || !answer.contains("value") || !answer["value"].is_boolean()) return std::nullopt;
  return answer["value"].get<bool>();
}

// One unreadable node drops the whole chain, so no caller sees a chain with gaps. An empty array
// is a good answer and gives an empty vector.
std::optional<std::vector<AccessibilityNode>> chainValue(const Json& answer) {
  if (!answer.is_object() || !answer.contains("value") || !answer["value"].is_array()) return std::nullopt;
  std::vector<AccessibilityNode> out;
  for (const Json& v : answer["value"]) {
    std::optional<AccessibilityNode> n = readNode(v);
    if (!n) return std::nullopt;
    out.push_back(std::move(*n));
  }
  return out;
}

std::optional<SecureInput::FocusedField> focusValue(const Json& answer) {
  if (!answer.is_object() || !answer.contains("value") || !answer["value"].is_string()) return std::nullopt;
  for (const auto& [value, name] : fieldNames)
    if (answer["value"].get<std::string>() == name) return value;
  return std::nullopt;
}

// None means a damaged answer; a present but empty inner optional means the reader found no
// address.
std::optional<std::optional<std::string>> addressValue(const Json& answer) {
  if (!answer.is_object() || !answer.contains("value")) return std::nullopt;
  return readOptionalText(answer["value"]);
}

}  // namespace pictrove::AccessibilityElementsWire
