/*
 * Words the reason as a sentence: a language name gets a fixed ending, other text passes through
 * unchanged.
 */
#include "Core/AI/ProviderUnavailableReason.h"

namespace pictrove {

std::string ProviderUnavailableReason::message() const {
  switch (kind) {
    case Kind::languageNotSupported: return text + " isn't supported yet.";
    case Kind::other: return text;
    case Kind::notSupportedOnThisMac: return "Not available on this computer.";
  }
  return {};
}

}  // namespace pictrove
