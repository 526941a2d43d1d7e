/*
 * Reads the monotonic clock as fractional seconds, unaffected by wall-clock changes.
 */
#include "Platform/FrameSource.h"

#include <chrono>

namespace pictrove {

double FrameSource::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace pictrove
