#include <gtest/gtest.h>

#include <bit>

#include <QByteArray>

#include "Imaging/ParallelDeflate.h"

namespace pictrove {
namespace {

// Piece `i` of `sizes`: text-like runs with some noise, different in every
// piece, and in every third piece bytes whose frequencies halve from one
// value to the next, so that the rarest get codes of up to 15 bits.
std::vector<std::uint8_t> pieceBytes(std::size_t i, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(i);
  for (std::size_t k = 0; k < size; ++k) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    if (i % 3 == 2) bytes[k] = static_cast<std::uint8_t>(std::countr_zero(state | 1u << 20) * 11);
    else bytes[k] = (k / 37) % 3 == 0 ? static_cast<std::uint8_t>(state) : static_cast<std::uint8_t>('a' + (k + i) % 7);
  }
  return bytes;
}

void fill(ParallelDeflate::PieceBytes& bytes, const std::vector<std::uint8_t>& from) {
  std::uint8_t* out = bytes.resize(from.size());
  std::copy(from.begin(), from.end(), out);
}

QByteArray inflated(const std::vector<std::uint8_t>& zlib, std::size_t expected) {
  // qUncompress wants the length first, big-endian.
  QByteArray framed;
  for (int shift = 24; shift >= 0; shift -= 8) framed.append(static_cast<char>(expected >> shift));
  framed.append(reinterpret_cast<const char*>(zlib.data()), static_cast<qsizetype>(zlib.size()));
  return qUncompress(framed);
}

TEST(ParallelDeflate, PiecesOfAnySizeJoinIntoOneStream) {
  // Pieces larger after smaller ones and the reverse, so that a buffer that
  // one piece leaves behind would show in the next.
  const std::vector<std::vector<std::size_t>> cases = {
      {1},
      {0, 5},
      {3 << 20, 10, (1 << 20) + 5, 0, 200000},
      {70000, 70000, 70000, 70000, 70000, 70000, 70000, 70000, 70000, 3},
  };
  for (const auto& sizes : cases) {
    std::vector<std::uint8_t> whole;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      auto bytes = pieceBytes(i, sizes[i]);
      whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    // Stored blocks only, the fastest, the one images use, and the slowest.
    for (int level : {0, 1, 7, 12}) {
      auto zlib = ParallelDeflate::zlibCompress(sizes.size(), [&](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
        fill(bytes, pieceBytes(i, sizes[i]));
        return true;
      }, level);
      ASSERT_TRUE(zlib);
      QByteArray back = inflated(*zlib, whole.size());
      ASSERT_EQ(static_cast<std::size_t>(back.size()), whole.size()) << sizes.size() << " pieces, level " << level;
      EXPECT_TRUE(std::equal(whole.begin(), whole.end(), reinterpret_cast<const std::uint8_t*>(back.constData())));
    }
  }
}

TEST(ParallelDeflate, APieceThatCannotBeMadeFailsTheWhole) {
  auto zlib = ParallelDeflate::zlibCompress(4, [](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
    fill(bytes, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(i)));
    return i != 2;
  }, 7);
  EXPECT_FALSE(zlib);
}

}  // namespace
}  // namespace pictrove
