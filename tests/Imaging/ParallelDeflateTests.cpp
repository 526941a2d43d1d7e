#include <gtest/gtest.h>

#include <bit>
#include <mutex>
#include <set>

#include <QByteArray>

#include "Imaging/ParallelDeflate.h"

namespace pictrove {
namespace {

// Piece `i` of `sizes`, different in every piece, in turn: runs with much
// noise (which compress little, as a photo), repeated words (which compress
// well, as text), and repeats among bytes whose frequencies halve from one
// value to the next, so that the rarest get codes of up to 15 bits.
std::vector<std::uint8_t> pieceBytes(std::size_t i, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(i);
  const char words[] = "the capture is saved under the name of the pattern ";
  for (std::size_t k = 0; k < size; ++k) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    const auto word = static_cast<std::uint8_t>(words[(k + i) % (sizeof words - 1)]);
    if (i % 3 == 0)
      bytes[k] = (k / 37) % 3 == 0 ? static_cast<std::uint8_t>(state) : static_cast<std::uint8_t>('a' + (k + i) % 7);
    else if (i % 3 == 1) bytes[k] = k % 211 == 0 ? static_cast<std::uint8_t>(state) : word;
    else bytes[k] = k % 4 == 0 ? static_cast<std::uint8_t>(std::countr_zero(state | 1u << 20) * 11) : word;
  }
  return bytes;
}

void fill(ParallelDeflate::PieceBytes& bytes, const std::vector<std::uint8_t>& from) {
  std::uint8_t* out = bytes.resize(from.size());
  std::copy(from.begin(), from.end(), out);
}

std::optional<std::vector<std::uint8_t>> compressed(const std::vector<std::size_t>& sizes,
                                                    ParallelDeflate::Effort effort) {
  return ParallelDeflate::zlibCompress(sizes.size(), [&](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
    fill(bytes, pieceBytes(i, sizes[i]));
    return true;
  }, effort);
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
    // Every level, and one past each end, with and without the dense pass,
    // and with the fitted code first.
    constexpr int fittedOnly = ParallelDeflate::Effort::onlyFitted;
    const ParallelDeflate::Effort efforts[] = {{-1, 0},          {0, 0},          {1, 0},         {2, 0},
                                               {3, 0},           {9, 0},          {0, 1},         {2, 6},
                                               {2, 12},          {2, 13},         {fittedOnly, 0, true},
                                               {fittedOnly, 6, true}, {2, 0, true}, {2, 6, true}, {-5, 0, true}};
    for (auto effort : efforts) {
      auto zlib = compressed(sizes, effort);
      ASSERT_TRUE(zlib);
      QByteArray back = inflated(*zlib, whole.size());
      ASSERT_EQ(static_cast<std::size_t>(back.size()), whole.size())
          << sizes.size() << " pieces, level " << effort.level << ", dense " << effort.denseLevel << ", fitted "
          << effort.fitted;
      EXPECT_TRUE(std::equal(whole.begin(), whole.end(), reinterpret_cast<const std::uint8_t*>(back.constData())));
    }
  }
}

// Text is compressed again where that pays, and photo-like noise is not.
TEST(ParallelDeflate, OnlyPiecesThatShrinkMuchAreCompressedAgain) {
  const std::vector<std::size_t> noisy{200000, 0, 0, 200000}, text{0, 200000, 200000};
  EXPECT_EQ(*compressed(noisy, {2, 6}), *compressed(noisy, {2, 0}));
  EXPECT_LT(compressed(text, {2, 6})->size(), compressed(text, {2, 0})->size());

  // Rows of windows over a photo shrink to about a tenth: a second pass
  // would gain a few percent there, for several times the first one's time.
  std::vector<std::uint8_t> mixed(1 << 20);
  std::uint32_t state = 88172645u;
  const char words[] = "the capture is saved under the name of the pattern ";
  for (std::size_t k = 0; k < mixed.size(); ++k) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    const auto word = static_cast<std::uint8_t>(words[k % (sizeof words - 1)]);
    mixed[k] = k % 120 < 10 ? static_cast<std::uint8_t>(state) : word;
  }
  auto once = ParallelDeflate::zlibCompress(mixed.data(), mixed.size(), {2, 0});
  ASSERT_TRUE(once);
  EXPECT_GT(once->size() * 12, mixed.size());
  EXPECT_LT(once->size() * 8, mixed.size());
  auto twice = ParallelDeflate::zlibCompress(mixed.data(), mixed.size(), {2, 6});
  ASSERT_TRUE(twice);
  EXPECT_TRUE(*twice == *once) << twice->size() << " bytes with the second pass, " << once->size() << " without";
}

// With the fitted code first, only pieces that it shrinks to a quarter are
// searched for repeats as well, and the smaller is kept: text gains, noise
// is left as the fitted code made it.
TEST(ParallelDeflate, FittedPiecesAreSearchedOnlyWhereTheyShrinkMuch) {
  constexpr int fittedOnly = ParallelDeflate::Effort::onlyFitted;
  const std::vector<std::size_t> noisy{200000, 0, 0, 200000};
  EXPECT_EQ(*compressed(noisy, {2, 0, true}), *compressed(noisy, {fittedOnly, 0, true}));
  // Filtered rows of a drawing: mostly zeros, and the same few strokes again.
  std::vector<std::uint8_t> drawing(1 << 20);
  const char words[] = "the capture is saved under the name of the pattern ";
  for (std::size_t k = 0; k < drawing.size(); ++k)
    drawing[k] = k % 64 < 4 ? static_cast<std::uint8_t>(words[(k / 64) % (sizeof words - 1)]) : 0;
  auto fitted = ParallelDeflate::zlibCompress(drawing.data(), drawing.size(), {fittedOnly, 0, true});
  auto searched = ParallelDeflate::zlibCompress(drawing.data(), drawing.size(), {2, 0, true});
  auto plain = ParallelDeflate::zlibCompress(drawing.data(), drawing.size(), {2, 0});
  ASSERT_TRUE(fitted && searched && plain);
  EXPECT_LT(fitted->size() * 4, drawing.size());
  EXPECT_LT(searched->size(), fitted->size());
  EXPECT_LE(searched->size(), plain->size());
}

TEST(ParallelDeflate, APieceThatCannotBeMadeFailsTheWhole) {
  auto zlib = ParallelDeflate::zlibCompress(4, [](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
    fill(bytes, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(i)));
    return i != 2;
  }, {2, 6});
  EXPECT_FALSE(zlib);
}

// The parts come to `ready` once each, in order, whichever thread makes
// them, with the check of the data so far; none from a piece that failed on.
TEST(ParallelDeflate, PartsAreHandedOnInOrderUpToAFailure) {
  for (std::size_t failing : {std::size_t(99), std::size_t(0), std::size_t(5)}) {
    SCOPED_TRACE(failing);
    std::vector<std::size_t> order;
    std::vector<std::uint8_t> handed;
    std::uint32_t lastAdler = 0;
    auto stream = ParallelDeflate::zlibStream(12, [&](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
      fill(bytes, pieceBytes(i, 150000));
      return i != failing;
    }, {2, 6}, [&](std::size_t piece, const ParallelDeflate::Stream::Part& part, std::uint32_t adler) {
      order.push_back(piece);
      handed.insert(handed.end(), part.data.get(), part.data.get() + part.size);
      lastAdler = adler;
    });
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < std::min<std::size_t>(12, failing); ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    if (failing < 12) {
      EXPECT_FALSE(stream);
      continue;
    }
    ASSERT_TRUE(stream);
    std::vector<std::uint8_t> joined;
    for (const auto& part : stream->parts) joined.insert(joined.end(), part.data.get(), part.data.get() + part.size);
    EXPECT_EQ(handed, joined);
    EXPECT_EQ(lastAdler, stream->adler);
  }
}

// Captures in a row compress alike: the second finds the first one's
// buffers, where they were, instead of making its own.
TEST(ParallelDeflate, ASecondStreamOfTheSameSizeReusesTheFirstOnesBuffers) {
  ParallelDeflate::letGoOfKept();
  struct Seen {
    std::set<const std::uint8_t*> pieces, scratch, parts;
  };
  auto run = [](std::size_t pieces) {
    Seen seen;
    std::mutex mutex;
    auto stream = ParallelDeflate::zlibStream(pieces, [&](std::size_t i, ParallelDeflate::PieceBytes& bytes) {
      fill(bytes, pieceBytes(i, 300000));
      std::lock_guard lock(mutex);
      seen.pieces.insert(bytes.data());
      seen.scratch.insert(bytes.scratch(1000));
      return true;
    }, {2, 0});
    EXPECT_TRUE(stream);
    if (stream)
      for (const auto& part : stream->parts) seen.parts.insert(part.data.get());
    return seen;
  };
  // One piece is made on the calling thread alone, by one worker.
  Seen first = run(1), second = run(1);
  EXPECT_EQ(second.pieces, first.pieces);
  EXPECT_EQ(second.scratch, first.scratch);
  EXPECT_EQ(second.parts, first.parts);
  // However the threads share the pieces out, every part's buffer is one of the last stream's.
  Seen many = run(6), again = run(6);
  EXPECT_EQ(many.parts.size(), 6u);
  EXPECT_EQ(again.parts, many.parts);
  EXPECT_GT(ParallelDeflate::keptBuffers(), 6u);
  ParallelDeflate::letGoOfKept();
  EXPECT_EQ(ParallelDeflate::keptBuffers(), 0u);
}

}  // namespace
}  // namespace pictrove
