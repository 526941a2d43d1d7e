#pragma once

namespace pictrove::HeapThresholds {

// Gives freed memory back to the system as it is freed. By default glibc
// raises its thresholds once a large image is freed: blocks up to 32 MB
// then come from the heaps, and every worker thread's heap keeps up to
// 64 MB free at its top for good, out of malloc_trim's reach (a 4K
// screenshot's text recognition left some 45 MB behind that way). Fixed
// thresholds map large blocks on their own and trim the heaps as they
// empty. Call once at start, before other threads exist.
void fix();

}  // namespace pictrove::HeapThresholds
