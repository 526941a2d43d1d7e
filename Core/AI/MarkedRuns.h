#pragma once
// Runs of marked bytes, from a bit for each byte: the words of a lowered
// ASCII text, whose letters and numbers are marked.
#include <cstddef>
#include <cstdint>

namespace pictrove::MarkedRuns {

// Calls `run(begin, end)` for each run of set bits among the first `length`
// bits of `marks` (bit i of block i / 64); bits past `length` are clear.
template <typename Run>
void forEach(const std::uint64_t* marks, std::size_t length, Run&& run) {
  // Each place where a run starts or ends has a bit in `changes`.
  bool inside = false;
  std::size_t start = 0;
  std::uint64_t carry = 0;
  for (std::size_t block = 0; block * 64 < length + 1; ++block) {
    const std::uint64_t bits = marks[block];
    std::uint64_t changes = bits ^ ((bits << 1) | carry);
    carry = bits >> 63;
    for (; changes != 0; changes &= changes - 1) {
      const std::size_t at = block * 64 + static_cast<std::size_t>(__builtin_ctzll(changes));
      if (inside) run(start, at);
      start = at;
      inside = !inside;
    }
  }
  if (inside) run(start, length);
}

}  // namespace pictrove::MarkedRuns
