#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace pictrove::PngFilters {

// What a filtered byte is reckoned to cost once coded, in quarters of a bit,
// by its value: the values 0-15 and 240-255 (small differences, nearly all
// of a photo's) one by one, the others by their four high bits. In that
// shape a processor looks up 32 bytes' costs at once.
struct Costs {
  std::array<std::uint8_t, 16> low{}, high{}, middle{};
};

// Before anything is counted: a difference costs more the larger it is.
Costs firstGuess();
// The costs in a Huffman code fitted to these counts of each byte value.
Costs costsOf(const std::uint32_t counts[256]);

// Bytes that must be readable, and zero before a row, on either side of the
// rows filterRow reads.
inline constexpr std::size_t padding = 32;

// Writes the filter byte and the `size` bytes of `row` under the filter
// (none, sub, up, average or Paeth) whose bytes cost least, to `out`;
// `above` is the row before (zeros for the first). Both have `padding`
// bytes before them that are zero and `padding` readable ones after.
void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t bytesPerPixel,
               const Costs& costs, std::uint8_t* out);

}  // namespace pictrove::PngFilters
