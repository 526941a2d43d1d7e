#pragma once
// What can go wrong with keeping the history on disk, told to the person once
// until it works again.
#include <string>

namespace pictrove {

enum class HistoryProblem { copyFailed, notSaved };

// The sentence shown, with the system's reason at its end.
std::string message(HistoryProblem problem, const std::string& reason);

}  // namespace pictrove
