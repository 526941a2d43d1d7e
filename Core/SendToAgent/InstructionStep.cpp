/*
 * Writes a step to JSON and reads it back, together with its nested point and marks.
 */
#include "Core/SendToAgent/InstructionStep.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

Json InstructionStep::toJson() const {
  Json j = Json::object();
  json::put(j, "number", number);
  json::put(j, "point", point);
  json::put(j, "color", color);
  json::put(j, "notes", notes);
  json::put(j, "marks", marks);
  return j;
}

std::optional<InstructionStep> InstructionStep::fromJson(const Json& v) {
  InstructionStep s;
  using strictJson::required;
  // Notes and marks are required members, so a step without them can't be read by leaving them
  // out.
  if (!required(v, "number", s.number) || !required(v, "point", s.point) || !required(v, "color", s.color) ||
      !required(v, "notes", s.notes) || !required(v, "marks", s.marks))
    return std::nullopt;
  return s;
}

}  // namespace pictrove
