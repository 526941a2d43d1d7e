#include "Imaging/ParallelDeflate.h"

#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <new>

#include <libdeflate.h>

#include "Core/Base/Shelf.h"
#include "Imaging/Parallel.h"

namespace pictrove::ParallelDeflate {

namespace {

constexpr std::size_t pieceSize = 1 << 20;

// Reads a deflate stream bit by bit, least significant bit first, only to
// find where its blocks begin and end.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), bits_(size * 8) {}
  bool ok() const { return ok_; }
  std::size_t position() const { return position_; }
  unsigned bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      if (position_ >= bits_) {
        ok_ = false;
        return 0;
      }
      value |= static_cast<unsigned>((data_[position_ >> 3] >> (position_ & 7)) & 1) << i;
      ++position_;
    }
    return value;
  }
  void alignToByte() { position_ = (position_ + 7) & ~std::size_t{7}; }
  void skip(std::size_t count) {
    position_ += count;
    if (position_ > bits_) ok_ = false;
  }

 private:
  const std::uint8_t* data_;
  std::size_t bits_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// A canonical Huffman code as counts per length and symbols in code order.
struct Huffman {
  std::array<int, 16> counts{};
  std::array<int, 320> symbols{};

  bool build(const int* lengths, int n) {
    counts.fill(0);
    for (int i = 0; i < n; ++i) ++counts[lengths[i]];
    std::array<int, 16> offsets{};
    for (int len = 1; len < 15; ++len) offsets[len + 1] = offsets[len] + counts[len];
    for (int i = 0; i < n; ++i)
      if (lengths[i] != 0) symbols[offsets[lengths[i]]++] = i;
    return true;
  }

  int decode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= static_cast<int>(in.bits(1));
      int count = counts[len];
      if (code - count < first) return symbols[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
      if (!in.ok()) return -1;
    }
    return -1;
  }
};

int lengthExtraBits(int symbol) { return symbol < 265 || symbol == 285 ? 0 : (symbol - 261) / 4; }
int distanceExtraBits(int symbol) { return symbol < 4 ? 0 : (symbol - 2) / 2; }

bool skipCodes(BitReader& in, const Huffman& lengths, const Huffman& distances) {
  while (true) {
    int symbol = lengths.decode(in);
    if (symbol < 0 || !in.ok()) return false;
    if (symbol == 256) return true;
    if (symbol < 256) continue;
    if (symbol > 285) return false;
    in.skip(static_cast<std::size_t>(lengthExtraBits(symbol)));
    int distance = distances.decode(in);
    if (distance < 0 || distance > 29) return false;
    in.skip(static_cast<std::size_t>(distanceExtraBits(distance)));
  }
}

bool skipDynamicBlock(BitReader& in) {
  static constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int literals = static_cast<int>(in.bits(5)) + 257, distances = static_cast<int>(in.bits(5)) + 1;
  int codeLengths = static_cast<int>(in.bits(4)) + 4;
  int lengths[320] = {};
  for (int i = 0; i < codeLengths; ++i) lengths[order[i]] = static_cast<int>(in.bits(3));
  Huffman lengthCode;
  lengthCode.build(lengths, 19);
  int all[320] = {};
  for (int i = 0; i < literals + distances;) {
    int symbol = lengthCode.decode(in);
    if (symbol < 0 || !in.ok()) return false;
    if (symbol < 16) {
      all[i++] = symbol;
      continue;
    }
    int repeat = 0, value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = all[i - 1];
      repeat = 3 + static_cast<int>(in.bits(2));
    } else if (symbol == 17) {
      repeat = 3 + static_cast<int>(in.bits(3));
    } else {
      repeat = 11 + static_cast<int>(in.bits(7));
    }
    if (i + repeat > literals + distances) return false;
    while (repeat-- > 0) all[i++] = value;
  }
  Huffman literalCode, distanceCode;
  literalCode.build(all, literals);
  distanceCode.build(all + literals, distances);
  return skipCodes(in, literalCode, distanceCode);
}

bool skipFixedBlock(BitReader& in) {
  static const std::pair<Huffman, Huffman> fixed = [] {
    int lengths[288];
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    int distanceLengths[30];
    for (int& l : distanceLengths) l = 5;
    Huffman literal, distance;
    literal.build(lengths, 288);
    distance.build(distanceLengths, 30);
    return std::pair{literal, distance};
  }();
  return skipCodes(in, fixed.first, fixed.second);
}

struct Blocks {
  std::size_t finalHeaderBit = 0;  // where the final block's header starts
  std::size_t endBit = 0;          // just after its end-of-block code
};

std::optional<Blocks> walk(const std::uint8_t* data, std::size_t size) {
  BitReader in(data, size);
  while (true) {
    std::size_t header = in.position();
    bool final = in.bits(1) != 0;
    unsigned type = in.bits(2);
    bool ok = false;
    if (type == 0) {
      in.alignToByte();
      unsigned length = in.bits(16), complement = in.bits(16);
      ok = in.ok() && (length ^ 0xffff) == complement;
      in.skip(static_cast<std::size_t>(length) * 8);
    } else if (type == 1) {
      ok = skipFixedBlock(in);
    } else if (type == 2) {
      ok = skipDynamicBlock(in);
    }
    if (!ok || !in.ok()) return std::nullopt;
    if (final) return Blocks{header, in.position()};
  }
}

// Raw deflate bytes without a second copy.
struct Compressed {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// What one thread reuses from piece to piece: the compressor (its tables
// are large) and the buffer the piece is made in.
struct Worker {
  libdeflate_compressor* compressor = nullptr;
  std::vector<std::uint8_t> bytes;
  ~Worker() { libdeflate_free_compressor(compressor); }
};

// The workers of one compression, made as the threads first need them.
class Workers {
 public:
  explicit Workers(int level) : level_(level) {}
  std::unique_ptr<Worker> take() {
    if (auto kept = shelf_.take()) return std::move(*kept);
    auto worker = std::make_unique<Worker>();
    worker->compressor = libdeflate_alloc_compressor(level_);
    return worker;
  }
  void give(std::unique_ptr<Worker> worker) { shelf_.give(std::move(worker)); }

 private:
  int level_;
  Shelf<std::unique_ptr<Worker>> shelf_;
};

// Raw deflate of one piece; a piece that is not last ends on a byte boundary
// with an empty stored block and no final block.
std::optional<Compressed> compressPiece(libdeflate_compressor* compressor, const std::uint8_t* data,
                                        std::size_t size, bool last) {
  if (!compressor) return std::nullopt;
  std::size_t bound = libdeflate_deflate_compress_bound(compressor, size) + 8;
  Compressed out{std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bound]), 0};
  if (!out.data) return std::nullopt;
  out.size = libdeflate_deflate_compress(compressor, data, size, out.data.get(), bound - 8);
  if (out.size == 0) return std::nullopt;
  if (last) return out;
  auto blocks = walk(out.data.get(), out.size);
  if (!blocks) return std::nullopt;
  out.data[blocks->finalHeaderBit >> 3] &= static_cast<std::uint8_t>(~(1u << (blocks->finalHeaderBit & 7)));
  // Bits after the end-of-block code are zero. Three of them make the header
  // of a stored block (not final); the rest of that byte is its padding.
  std::size_t end = blocks->endBit;
  std::size_t bytes = (end + 7) / 8;
  std::size_t spare = bytes * 8 - end;
  out.size = bytes;
  if (spare < 3) out.data[out.size++] = 0;
  for (std::uint8_t b : {0x00, 0x00, 0xff, 0xff}) out.data[out.size++] = b;
  return out;
}

// The Adler-32 of two pieces from the sums of each (as zlib combines them).
std::uint32_t adler32Combined(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
  constexpr std::uint32_t base = 65521;
  std::uint32_t remainder = static_cast<std::uint32_t>(secondLength % base);
  std::uint32_t sum1 = first & 0xffff;
  std::uint32_t sum2 = static_cast<std::uint32_t>((static_cast<std::uint64_t>(remainder) * sum1) % base);
  sum1 += (second & 0xffff) + base - 1;
  sum2 += ((first >> 16) & 0xffff) + ((second >> 16) & 0xffff) + base - remainder;
  if (sum1 >= base) sum1 -= base;
  if (sum1 >= base) sum1 -= base;
  if (sum2 >= base << 1) sum2 -= base << 1;
  if (sum2 >= base) sum2 -= base;
  return sum1 | (sum2 << 16);
}

}  // namespace

namespace {

std::optional<std::vector<std::uint8_t>> joined(std::size_t pieces, const Producer& produce, int level) {
  pieces = std::max<std::size_t>(1, pieces);
  struct Done {
    std::optional<Compressed> compressed;
    std::uint32_t adler = 1;
    std::size_t length = 0;
  };
  std::vector<Done> done(pieces);
  Workers workers(level);
  Parallel::forEach(pieces, [&](std::size_t i) {
    std::unique_ptr<Worker> worker = workers.take();
    // Pieces are alike in size: a reused buffer is seldom filled anew.
    std::vector<std::uint8_t>& bytes = worker->bytes;
    if (produce(i, bytes)) {
      done[i].adler = libdeflate_adler32(1, bytes.data(), bytes.size());
      done[i].length = bytes.size();
      done[i].compressed = compressPiece(worker->compressor, bytes.data(), bytes.size(), i + 1 == pieces);
    }
    workers.give(std::move(worker));
  });
  std::size_t total = 6;
  for (const auto& piece : done) {
    if (!piece.compressed) return std::nullopt;
    total += piece.compressed->size;
  }
  std::vector<std::uint8_t> out{0x78, 0x9c};
  out.reserve(total);
  std::uint32_t adler = 1;
  for (const auto& piece : done) {
    out.insert(out.end(), piece.compressed->data.get(), piece.compressed->data.get() + piece.compressed->size);
    adler = adler32Combined(adler, piece.adler, piece.length);
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> zlibCompress(std::size_t pieces, const Producer& produce, int level) {
  try {
    return joined(pieces, produce, level);
  } catch (const std::exception&) {
    // Memory ran out or a producer failed; every thread has ended by now.
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> zlibCompress(const std::uint8_t* data, std::size_t size, int level) {
  std::size_t pieces = (size + pieceSize - 1) / pieceSize;
  return zlibCompress(pieces, [&](std::size_t i, std::vector<std::uint8_t>& bytes) {
    std::size_t start = i * pieceSize, length = std::min(pieceSize, size - start);
    bytes.assign(data + start, data + start + length);
    return true;
  }, level);
}

}  // namespace pictrove::ParallelDeflate
