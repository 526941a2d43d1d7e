#pragma once
// What crosses between the application and its accessibility reader process
// (ProcessAccessibilityElements): one JSON object per line each way. A
// request names its call and arguments; its answer holds the call's value
// under "value".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Geometry.h"
#include "Core/Base/Json.h"
#include "Core/Capture/AccessibilityNode.h"
#include "Core/Recording/SecureInput.h"

namespace pictrove {

class AccessibilityElements;

namespace AccessibilityElementsWire {

Json allowedRequest();
Json chainRequest(Point point, std::int32_t pid);
Json focusRequest(std::int32_t pid);
Json addressRequest(const std::optional<std::string>& windowTitle);

// One message as a line of the wire. Bytes that aren't UTF-8 (a title or a
// name as another program set it) go as U+FFFD: sending never throws.
std::string line(const Json& message);

// The answer to one request line, asked of `elements`; none for a line that
// is no request.
std::optional<Json> answer(AccessibilityElements& elements, std::string_view request);

// An answer's value; none when the answer is damaged.
std::optional<bool> allowedValue(const Json& answer);
std::optional<std::vector<AccessibilityNode>> chainValue(const Json& answer);
std::optional<SecureInput::FocusedField> focusValue(const Json& answer);
std::optional<std::optional<std::string>> addressValue(const Json& answer);

}  // namespace AccessibilityElementsWire
}  // namespace pictrove
