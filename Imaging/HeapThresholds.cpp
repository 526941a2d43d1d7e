#include "Imaging/HeapThresholds.h"

#include <malloc.h>

namespace pictrove::HeapThresholds {

namespace {

// Screenshots and their working copies are well above this; the many small
// buffers of decoding and recognition stay below.
constexpr int ownMappingFrom = 4 * 1024 * 1024;  // bytes
constexpr int keptFreeAtTop = 128 * 1024;         // bytes, glibc's own default

}  // namespace

void fix() {
  // Either setting stops glibc from moving both.
  ::mallopt(M_MMAP_THRESHOLD, ownMappingFrom);
  ::mallopt(M_TRIM_THRESHOLD, keptFreeAtTop);
}

}  // namespace pictrove::HeapThresholds
