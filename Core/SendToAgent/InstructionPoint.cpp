/*
 * Writes a point to JSON and reads it back, with pixels and fractions stored side by side.
 */
#include "Core/SendToAgent/InstructionPoint.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json InstructionPoint::toJson() const {
  Json j = Json::object();
  json::put(j, "x", x);
  json::put(j, "y", y);
  json::put(j, "fractionX", fractionX);
  json::put(j, "fractionY", fractionY);
  return j;
}

std::optional<InstructionPoint> InstructionPoint::fromJson(const Json& v) {
  InstructionPoint p;
  using strictJson::required;
  // The fractions are required too, and are not worked out from the pixels when missing.
  if (!required(v, "x", p.x) || !required(v, "y", p.y) || !required(v, "fractionX", p.fractionX) ||
      !required(v, "fractionY", p.fractionY))
    return std::nullopt;
  return p;
}

}  // namespace pictrove
