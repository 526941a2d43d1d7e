/*
 * Turns a failure into text, taken from the member its kind selects or fixed wording for a
 * cancellation.
 */
#include "CompressionEngine/Media/EngineFailure.h"

namespace pictrove::engine {

std::string EngineFailure::message() const {
  switch (kind) {
    case Kind::media: return media.message();
    case Kind::cancelled: return "Compression was cancelled.";
    case Kind::system: return system.message();
  }
  return {};
}

}  // namespace pictrove::engine
