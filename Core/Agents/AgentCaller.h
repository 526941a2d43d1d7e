#pragma once
// The verified program behind an agent request: its name, the process it
// runs as, so that an answer remembered for it ends with that process, and
// the file it runs, which an answer is tied to as well.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Agents/AgentProgramFile.h"

namespace pictrove {

struct AgentCaller {
  std::string name;             // as AgentCallerTrust names it
  std::int64_t processID = 0;
  std::int64_t startTime = 0;   // clock ticks after boot; tells a reused id apart
  // Whether Pictrove established that it runs no code handed to it
  // (AgentCallerTrust): only then is an answer remembered for it.
  bool mayBeRemembered = false;
  // Its executable; nothing when it couldn't be read, and then no answer is
  // remembered for it.
  std::optional<AgentProgramFile> executable;

  friend bool operator==(const AgentCaller&, const AgentCaller&) = default;
};

}  // namespace pictrove
