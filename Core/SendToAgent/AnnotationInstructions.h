#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/SendToAgent/InstructionMark.h"
#include "Core/SendToAgent/InstructionStep.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct AnnotationDocument;
class TextMeasurer;

// What an annotated screenshot asks of an agent: the numbered steps with
// their notes and marks, the marks near no step and how many areas are hidden.
struct AnnotationInstructions {
  // Marks within this fraction of the frame's diagonal join the nearest step.
  static constexpr double stepReach = 0.15;

  std::int64_t imageWidth = 0;
  std::int64_t imageHeight = 0;
  std::vector<InstructionStep> steps;  // by ascending number
  std::vector<InstructionMark> marks;  // loose marks, in document order
  std::int64_t hiddenAreas = 0;

  // The instructions an annotation document gives, measured inside its crop
  // (or the whole image): one step per counter inside, by number; each other
  // mark joins the nearest counter within reach, else stays loose; marks
  // outside are dropped and redactions that meet the frame are counted.
  static AnnotationInstructions from(const AnnotationDocument& document, const TextMeasurer& measurer);

  // No steps and no loose marks; hidden areas do not count.
  bool isEmpty() const { return steps.empty() && marks.empty(); }

  // Headings carry `level` "#" characters, at least one.
  std::string markdown(int level) const;
  std::string prompt() const;
  std::string json() const;

  // Pretty JSON text for agents and programs: keys sorted at every level,
  // two-space indentation, " : " after keys, "/" unescaped, invalid UTF-8
  // replaced. Never fails.
  static std::string encode(const Json& value);

  friend bool operator==(const AnnotationInstructions&, const AnnotationInstructions&) = default;

  Json toJson() const;
  static std::optional<AnnotationInstructions> fromJson(const Json& v);
};

}  // namespace pictrove
