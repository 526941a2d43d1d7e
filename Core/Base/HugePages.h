#pragma once
// Large buffers filled right after they are made (an index read at start)
// pay a page fault for every 4 KiB they touch; asked for in 2 MiB pages they
// pay one for every 2 MiB. Only a hint: where the system has none to give,
// nothing changes.
#include <cstddef>

namespace pictrove::HugePages {

// Asks for 2 MiB pages over the whole 2 MiB pages inside `bytes` at `data`;
// smaller buffers are left as they are.
void prefer(void* data, std::size_t bytes);

// The same over every page `bytes` at `data` touch, for a buffer the
// allocator maps on its own: advice over part of a mapping splits it, and a
// split mapping can't be grown in place, so each growth would copy it whole.
void preferWhole(void* data, std::size_t bytes);

}  // namespace pictrove::HugePages
