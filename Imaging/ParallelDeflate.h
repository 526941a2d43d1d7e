#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pictrove::ParallelDeflate {

// Fills `bytes` with piece number `piece` of the data (it may still hold an
// earlier piece: set its size); false when it cannot.
using Producer = std::function<bool(std::size_t piece, std::vector<std::uint8_t>& bytes)>;

// One zlib stream of the pieces in order. The pieces are made and
// compressed at the same time with libdeflate, and joined into one deflate
// stream: each piece but the last ends with an empty stored block instead of
// a final block. The output depends only on the pieces and the level, not
// on the number of threads. Nothing when a producer fails or throws, or
// memory runs out.
std::optional<std::vector<std::uint8_t>> zlibCompress(std::size_t pieces, const Producer& produce, int level);

// The same for contiguous data, in pieces of 1 MiB.
std::optional<std::vector<std::uint8_t>> zlibCompress(const std::uint8_t* data, std::size_t size, int level);

}  // namespace pictrove::ParallelDeflate
