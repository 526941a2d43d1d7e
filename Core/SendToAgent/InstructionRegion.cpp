/*
 * Writes a region to JSON and reads it back, with the pixel rectangle and its fractions as eight
 * flat members of one object.
 */
#include "Core/SendToAgent/InstructionRegion.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json InstructionRegion::toJson() const {
  Json j = Json::object();
  json::put(j, "x", x);
  json::put(j, "y", y);
  json::put(j, "width", width);
  json::put(j, "height", height);
  json::put(j, "fractionX", fractionX);
  json::put(j, "fractionY", fractionY);
  json::put(j, "fractionWidth", fractionWidth);
  json::put(j, "fractionHeight", fractionHeight);
  return j;
}

std::optional<InstructionRegion> InstructionRegion::fromJson(const Json& v) {
  InstructionRegion r;
  using strictJson::required;
  // One failing member refuses the whole region, so a caller never gets one partly left at its
  // zero defaults. Whether pixels and fractions agree is not checked.
  if (!required(v, "x", r.x) || !required(v, "y", r.y) || !required(v, "width", r.width) ||
      !required(v, "height", r.height) || !required(v, "fractionX", r.fractionX) ||
      !required(v, "fractionY", r.fractionY) || !required(v, "fractionWidth", r.fractionWidth) ||
      !required(v, "fractionHeight", r.fractionHeight))
    return std::nullopt;
  return r;
}

}  // namespace pictrove
