/*
 * Describes the kept part of a video, estimating its bytes as if they were spread evenly over
 * time.
 */
#include "CompressionEngine/Core/VideoSourceInfo.h"

#include <cmath>

namespace pictrove::engine {

VideoSourceInfo VideoSourceInfo::trimmed(const std::optional<TrimRange>& trim) const {
  if (!trim || trim->coversWhole(duration) || duration <= 0) return *this;
  VideoSourceInfo out = *this;
  out.duration = trim->length();
  // 1000 bytes over 60 seconds, trimmed to 10, give 166.7, rounded up to 167.
  if (fileBytes) out.fileBytes = static_cast<std::int64_t>(std::ceil(double(*fileBytes) * out.duration / duration));
  return out;
}

}  // namespace pictrove::engine
