#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pictrove::DeflateBlocks {

struct FinalBlock {
  std::size_t headerBit = 0;  // where the final block's header starts
  std::size_t endBit = 0;     // just after its end-of-block code
};

// Where the final block of a raw deflate stream lies, found by reading every
// block's codes (not the data they stand for); nothing when the bytes are no
// deflate stream or end before it.
std::optional<FinalBlock> finalBlock(const std::uint8_t* data, std::size_t size);

}  // namespace pictrove::DeflateBlocks
