#pragma once
// The decision for one request: send now, ask first, can't, or no engine.
#include <optional>

#include "SibraKit/SibraAI/AIEngine.h"
#include "SibraKit/SibraAI/AIUnavailableReason.h"

namespace sibra {

struct AIRoute {
  enum class Kind { ready, needsConsent, unavailable, off };
  Kind kind = Kind::off;
  AIEngine engine;
  std::optional<AIUnavailableReason> reason;  // for unavailable

  friend bool operator==(const AIRoute&, const AIRoute&) = default;
};

namespace AIRouting {
AIRoute route(const AIEngine& engine, const AIAvailability& availability, bool consented);
}

}  // namespace sibra
