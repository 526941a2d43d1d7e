#pragma once
#include <string>

#include "Core/Agents/AgentUsageError.h"

namespace pictrove {

// The sentence of the usage error `f` throws, or "(no error)".
template <class F>
std::string thrownMessage(F f) {
  try {
    f();
  } catch (const AgentUsageError& e) {
    return e.message();
  }
  return "(no error)";
}

}  // namespace pictrove
