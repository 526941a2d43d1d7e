/*
 * Advises the kernel through madvise to back a buffer with 2 MiB pages, without touching its
 * contents.
 */
#include "Core/Base/HugePages.h"

#include <sys/mman.h>

#include <unistd.h>

#include <cstdint>

namespace pictrove::HugePages {

void prefer(void* data, std::size_t bytes) {
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down: a buffer from 1 MiB to 7 MiB is advised from 2 to 6.
  // When no whole huge page fits, `last` is not past `first`.
  const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
  if (data == nullptr || last <= first) return;
  // A refusal only leaves the small pages.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void preferWhole(void* data, std::size_t bytes) {
  constexpr std::size_t huge = std::size_t{2} << 20;
  if (data == nullptr || bytes < huge) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds outward instead, as madvise needs a page-aligned start; the mask relies on the page
  // size being a power of two.
  const std::uintptr_t first = begin & ~(page - 1);
  const std::uintptr_t last = (begin + bytes + page - 1) & ~(page - 1);
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace pictrove::HugePages
