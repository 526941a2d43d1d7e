#pragma once
// Memory we hand a compositor to draw into (wl_shm): a file only in memory,
// of one size for good. The compositor holds it writable and could cut it
// short, which would stop us at the first page past its new end as we read
// the picture: sealed, nobody can change its size.
#include <cstddef>

namespace pictrove::SharedMemory {

// A descriptor of `size` bytes, sealed against shrinking and growing; -1
// when none can be made.
int make(std::size_t size);

}  // namespace pictrove::SharedMemory
