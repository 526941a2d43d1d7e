/*
 * Applies the history settings to a record before it is kept: collects decides whether anything
 * comes back, and the later checks strip the place and capture facts from a copy, leaving the
 * caller's record whole.
 */
#include "CompressionEngine/Core/HistoryPolicy.h"

#include "CompressionEngine/Core/CompressionRecord.h"

namespace pictrove::engine {

std::optional<CompressionRecord> HistoryPolicy::admit(const CompressionRecord& record) const {
  if (!collects) return std::nullopt;
  CompressionRecord kept = record;
  if (!(includesLocation && kept.place && kept.place->isValid())) kept.place.reset();
  if (!(includesCaptureDetails && kept.capture && !kept.capture->isEmpty())) kept.capture.reset();
  return kept;
}

}  // namespace pictrove::engine
