/*
 * Turns a provider's state into a sentence, handing over to the reason's own message when it is
 * unavailable.
 */
#include "Core/AI/ProviderAvailability.h"

namespace pictrove {

std::string ProviderAvailability::message() const {
  switch (kind) {
    case Kind::unavailable: return reason.message();
    case Kind::available: return "Ready";
    case Kind::needsDownload: return "Ready. This computer downloads the language files the first time.";
  }
  return {};
}

}  // namespace pictrove
