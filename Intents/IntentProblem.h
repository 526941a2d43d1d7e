#pragma once
// The one error intents give their caller: a sentence shown unchanged.
#include <string>

namespace pictrove {

struct IntentProblem {
  std::string message;

  static IntentProblem noCaptures() {
    return {"There are no captures yet. Recent Captures may also be turned off in Settings."};
  }

  bool operator==(const IntentProblem&) const = default;
};

}  // namespace pictrove
