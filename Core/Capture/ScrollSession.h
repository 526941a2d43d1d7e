#pragma once
#include "Core/Capture/ScrollHint.h"
#include "Core/Capture/ScrollStep.h"

namespace pictrove {

// Turns each stitching result into a hint and the decision to go on or finish.
struct ScrollSession {
  enum class Decision { keepGoing, finish };

  bool autoScrolling = false;
  int unchangedInARow = 0;
  ScrollHint hint = ScrollHint::start;

  Decision record(const ScrollStep& step);

  friend bool operator==(const ScrollSession&, const ScrollSession&) = default;
};

}  // namespace pictrove
