/*
 * Writes a mark to JSON and reads it back, refusing the whole mark when a member fails its check.
 */
#include "Core/SendToAgent/InstructionMark.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json InstructionMark::toJson() const {
  Json j = Json::object();
  json::put(j, "kind", kind);
  json::put(j, "color", color);
  json::put(j, "region", region);
  json::put(j, "from", from);
  json::put(j, "to", to);
  json::put(j, "text", text);
  return j;
}

std::optional<InstructionMark> InstructionMark::fromJson(const Json& v) {
  InstructionMark m;
  using namespace strictJson;
  // The points and the text may be missing whatever the kind is; an arrow without its ends is not
  // refused here.
  if (!required(v, "kind", m.kind) || !required(v, "color", m.color) || !required(v, "region", m.region) ||
      !optionalMember(v, "from", m.from) || !optionalMember(v, "to", m.to) || !optionalMember(v, "text", m.text))
    return std::nullopt;
  return m;
}

}  // namespace pictrove
