#include "SibraKit/SibraAI/AIRoute.h"

namespace sibra::AIRouting {

AIRoute route(const AIEngine& engine, const AIAvailability& availability, bool consented) {
  if (engine.isOff()) return {AIRoute::Kind::off, engine, std::nullopt};
  // Consent is asked only for an engine that can run.
  if (availability.reason) return {AIRoute::Kind::unavailable, engine, availability.reason};
  if (engine.needsConsent() && !consented) return {AIRoute::Kind::needsConsent, engine, std::nullopt};
  return {AIRoute::Kind::ready, engine, std::nullopt};
}

}  // namespace sibra::AIRouting
