#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/SendToAgent/InstructionMark.h"
#include "Core/SendToAgent/InstructionPoint.h"
#include "Core/Base/Json.h"

namespace pictrove {

// One numbered marker with the notes and marks nearest to it.
struct InstructionStep {
  std::int64_t number = 0;
  InstructionPoint point;
  std::string color;
  std::vector<std::string> notes;       // in document order
  std::vector<InstructionMark> marks;  // in document order

  friend bool operator==(const InstructionStep&, const InstructionStep&) = default;

  Json toJson() const;
  static std::optional<InstructionStep> fromJson(const Json& v);
};

}  // namespace pictrove
