/*
 * Puts a fixed sentence before the system's reason; a value outside the enumerators yields the
 * reason alone.
 */
#include "Core/History/HistoryProblem.h"

namespace pictrove {

std::string message(HistoryProblem problem, const std::string& reason) {
  switch (problem) {
    case HistoryProblem::copyFailed: return "The history couldn't keep its own copy of this capture: " + reason;
    case HistoryProblem::notSaved: return "The history couldn't be saved: " + reason;
  }
  return reason;
}

}  // namespace pictrove
