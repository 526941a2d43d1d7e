#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include <libdeflate.h>

#include "Imaging/DeflateBlocks.h"

namespace pictrove {
namespace {

// Bytes whose frequencies halve from one value to the next (codes of up to
// 15 bits), text that repeats (long matches), noise (stored blocks) and
// nothing.
std::vector<std::uint8_t> sample(int kind, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(kind);
  for (std::size_t k = 0; k < size; ++k) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    if (kind == 0) bytes[k] = static_cast<std::uint8_t>(std::countr_zero(state | 1u << 20) * 11);
    else if (kind == 1) bytes[k] = static_cast<std::uint8_t>("the pattern names the file "[k % 27]);
    else bytes[k] = static_cast<std::uint8_t>(state >> 7);
  }
  return bytes;
}

bool bitAt(const std::vector<std::uint8_t>& data, std::size_t bit) { return (data[bit >> 3] >> (bit & 7)) & 1; }

TEST(DeflateBlocks, TheFinalBlockOfAnyStreamIsFoundWhereItEnds) {
  for (int kind : {0, 1, 2})
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}, std::size_t{1} << 20})
      for (int level : {0, 1, 6, 12}) {
        auto input = sample(kind, size);
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, size));
        out.resize(libdeflate_deflate_compress(compressor, input.data(), size, out.data(), out.size()));
        libdeflate_free_compressor(compressor);
        ASSERT_FALSE(out.empty());
        auto final = DeflateBlocks::finalBlock(out.data(), out.size());
        ASSERT_TRUE(final) << kind << " " << size << " " << level;
        EXPECT_TRUE(bitAt(out, final->headerBit)) << kind << " " << size << " " << level;
        // It ends in the last byte, and only padding follows.
        EXPECT_GT(final->endBit, out.size() * 8 - 8);
        EXPECT_LE(final->endBit, out.size() * 8);
        for (std::size_t bit = final->endBit; bit < out.size() * 8; ++bit) EXPECT_FALSE(bitAt(out, bit));
        // Cut short, it is no stream.
        EXPECT_FALSE(DeflateBlocks::finalBlock(out.data(), out.size() / 2)) << kind << " " << size << " " << level;
      }
}

}  // namespace
}  // namespace pictrove
