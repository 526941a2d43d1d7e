#include <gtest/gtest.h>

#include <zlib.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Imaging/FittedDeflate.h"

namespace pictrove {
namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's inflate of raw deflate bytes, which must end the stream exactly;
// nothing when zlib refuses them.
std::optional<Bytes> inflatedByZlib(const Bytes& deflated, std::size_t expected) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return std::nullopt;
  Bytes out(expected + 1);
  stream.next_in = const_cast<Bytef*>(deflated.data());
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (!whole) return std::nullopt;
  return out;
}

// The pieces coded one after another, the last one last, joined.
Bytes coded(const std::vector<Bytes>& pieces) {
  Bytes joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Bytes out(FittedDeflate::bound(pieces[i].size()));
    const std::size_t n = FittedDeflate::compress(pieces[i].data(), pieces[i].size(), i + 1 == pieces.size(), out.data());
    EXPECT_LE(n, out.size());
    joined.insert(joined.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return joined;
}

std::uint32_t nextRandom(std::uint32_t& state) {
  state ^= state << 13, state ^= state >> 17, state ^= state << 5;
  return state;
}

// Runs of zeros of every length from 1 to 40 and about the longest match
// (258) and twice and three times it, so that each way of cutting a run into
// matches is made wherever the coder finds the run's start; each run
// follows a zero or not.
Bytes runBytes() {
  Bytes bytes;
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t base : {258, 516, 774})
    for (std::size_t d = 0; d < 24; ++d) lengths.push_back(base - 12 + d);
  lengths.push_back(100000);
  for (std::size_t n : lengths) {
    bytes.push_back(static_cast<std::uint8_t>(n % 200 + 1));
    bytes.insert(bytes.end(), n, 0);
    bytes.push_back(static_cast<std::uint8_t>(n % 7 + 3));
    bytes.push_back(0);
    bytes.insert(bytes.end(), n, 0);
  }
  return bytes;
}

// Values whose frequencies halve from one to the next: the best code would
// take longer codes than deflate allows.
Bytes skewedBytes(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 99;
  for (auto& b : bytes) {
    const std::uint32_t r = nextRandom(state);
    b = static_cast<std::uint8_t>(r == 0 ? 255 : std::countr_zero(r) * 7 + 1);
  }
  return bytes;
}

// Small differences around zero, as a filtered photo's rows are.
Bytes photoBytes(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) {
    const std::uint32_t r = nextRandom(seed);
    b = static_cast<std::uint8_t>(static_cast<int>(r % 9) - 4 + static_cast<int>((r >> 8) % 3) * ((r >> 12) % 5 == 0));
  }
  return bytes;
}

Bytes noiseBytes(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(nextRandom(seed) >> 7);
  return bytes;
}

// Every kind of piece inflates, by zlib, to what it was: alone, and as the
// pieces of one stream in every order, each but the last ending where the
// next begins.
TEST(FittedDeflate, EveryKindOfPieceInflatesWithZlib) {
  struct Case {
    std::string name;
    Bytes bytes;
  };
  Bytes zeroStart(5000, 0);
  zeroStart[4000] = 9;
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {42}},
      {"one zero", {0}},
      {"seven zeros", Bytes(7, 0)},
      {"all zeros", Bytes(3 << 20, 0)},
      {"zeros first", zeroStart},
      {"runs", runBytes()},
      {"skewed", skewedBytes(300000)},
      {"photo-like", photoBytes(1 << 20, 5)},
      {"noise", noiseBytes(200001, 11)},
      {"one value", Bytes(70000, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto back = inflatedByZlib(coded({c.bytes}), c.bytes.size());
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == c.bytes);
  }
  for (std::size_t shift = 0; shift < cases.size(); ++shift) {
    std::vector<Bytes> pieces;
    Bytes whole;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      pieces.push_back(cases[(k + shift) % cases.size()].bytes);
      whole.insert(whole.end(), pieces.back().begin(), pieces.back().end());
    }
    auto back = inflatedByZlib(coded(pieces), whole.size());
    ASSERT_TRUE(back) << "starting at " << cases[shift].name;
    EXPECT_TRUE(*back == whole) << "starting at " << cases[shift].name;
  }
}

// What the code makes of each kind: noise no larger than stored blocks,
// small differences near their entropy, long runs of zeros almost nothing.
TEST(FittedDeflate, CodesEachKindAsSmallAsItsBytesAllow) {
  const Bytes random = noiseBytes(1 << 20, 3);
  EXPECT_LE(coded({random}).size(), random.size() + 5 * (random.size() / 65535 + 1));
  // Nine values nearly equally likely, a few others now and then: about
  // 3.3 bits a byte.
  const Bytes photo = photoBytes(1 << 20, 8);
  EXPECT_LT(coded({photo}).size(), photo.size() * 44 / 100);
  EXPECT_LT(coded({Bytes(3 << 20, 0)}).size(), std::size_t(3 << 20) / 200);
}

}  // namespace
}  // namespace pictrove
