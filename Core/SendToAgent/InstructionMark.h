#pragma once
#include <optional>
#include <string>

#include "Core/SendToAgent/InstructionPoint.h"
#include "Core/SendToAgent/InstructionRegion.h"
#include "Core/Base/EnumTable.h"
#include "Core/Base/Json.h"

namespace pictrove {

// One rectangle, highlight, arrow or note of an annotated screenshot.
struct InstructionMark {
  enum class Kind { rectangle, highlight, arrow, note };

  Kind kind = Kind::rectangle;
  std::string color;  // the annotation colour's raw value, "red" and so on
  InstructionRegion region;
  std::optional<InstructionPoint> from;  // an arrow's tail
  std::optional<InstructionPoint> to;    // an arrow's head
  std::optional<std::string> text;       // a note's text

  friend bool operator==(const InstructionMark&, const InstructionMark&) = default;

  Json toJson() const;
  static std::optional<InstructionMark> fromJson(const Json& v);
};

template <>
struct EnumTraits<InstructionMark::Kind> {
  static constexpr std::array cases{EnumCase{InstructionMark::Kind::rectangle, "rectangle"},
                                    EnumCase{InstructionMark::Kind::highlight, "highlight"},
                                    EnumCase{InstructionMark::Kind::arrow, "arrow"},
                                    EnumCase{InstructionMark::Kind::note, "note"}};
};

}  // namespace pictrove
