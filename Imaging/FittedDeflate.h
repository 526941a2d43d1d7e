#pragma once
#include <cstddef>
#include <cstdint>

namespace pictrove::FittedDeflate {

// Raw deflate of a piece as one block whose Huffman code is made for the
// piece's own bytes, with runs of zero bytes for its only matches. Filtered
// rows of a photo are nearly all small differences that repeat nowhere: a
// code fitted to them makes them as small as a compressor that searches for
// repeats does, in a fraction of its time. A block that is not the last is
// followed by an empty stored block, so that it ends on a byte and the next
// piece's bytes follow it as they are. Where coding would not shrink the
// piece it goes as stored blocks.

// The most that compress writes for `size` bytes.
std::size_t bound(std::size_t size);

// Writes the piece's deflate bytes to `out`, which has room for
// bound(size), and returns how many.
std::size_t compress(const std::uint8_t* data, std::size_t size, bool last, std::uint8_t* out);

}  // namespace pictrove::FittedDeflate
