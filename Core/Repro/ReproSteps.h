#pragma once
#include <string>
#include <vector>

#include "Core/Repro/ReproStep.h"

namespace pictrove {

// The steps of a recording and what was said before the first of them.
struct ReproSteps {
  std::vector<std::string> intro;
  std::vector<ReproStep> steps;

  bool isEmpty() const { return steps.empty(); }

  friend bool operator==(const ReproSteps&, const ReproSteps&) = default;
};

}  // namespace pictrove
