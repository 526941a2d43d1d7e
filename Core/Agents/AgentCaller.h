#pragma once
// The verified program behind an agent request: its name, and the process it
// runs as, so that an answer remembered for it ends with that process.
#include <cstdint>
#include <string>

namespace pictrove {

struct AgentCaller {
  std::string name;             // as AgentCallerIdentity names it
  std::int64_t processID = 0;
  std::int64_t startTime = 0;   // clock ticks after boot; tells a reused id apart
  bool mayBeRemembered = true;  // false when its environment makes it load other code

  friend bool operator==(const AgentCaller&, const AgentCaller&) = default;
};

}  // namespace pictrove
