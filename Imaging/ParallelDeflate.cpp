#include "Imaging/ParallelDeflate.h"

#include <array>
#include <bit>
#include <cstring>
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

// Reads a deflate stream, least significant bit first, only to find where
// its blocks begin and end: a 64-bit window refilled a word at a time, and
// Huffman codes looked up by their first bits.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Whether nothing was read past the end.
  bool ok() const { return position() <= size_ * 8; }
  std::size_t position() const { return next_ * 8 - count_; }
  // The next `count` bits (at most 32) without taking them.
  unsigned peek(int count) {
    if (count_ < 32) refill();
    return static_cast<unsigned>(window_ & ((std::uint64_t{1} << count) - 1));
  }
  void take(int count) {
    window_ >>= count;
    count_ -= count;
  }
  unsigned bits(int count) {
    unsigned value = peek(count);
    take(count);
    return value;
  }
  void alignToByte() { take(count_ & 7); }
  // Skips whole bytes; only on a byte boundary.
  void skipBytes(std::size_t bytes) {
    std::size_t buffered = static_cast<std::size_t>(count_) / 8;
    if (bytes <= buffered) {
      take(static_cast<int>(bytes * 8));
      return;
    }
    next_ += bytes - buffered;
    window_ = 0;
    count_ = 0;
  }

 private:
  // Past the end the window fills with zeros; position() then tells.
  void refill() {
    if (next_ + 8 <= size_) {
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      window_ |= word << count_;
      next_ += static_cast<std::size_t>(63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
      window_ |= byte << count_;
      ++next_;
      count_ += 8;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;  // the next byte to enter the window
  std::uint64_t window_ = 0;
  int count_ = 0;  // bits in the window
};

// A canonical Huffman code: codes of up to `tableBits` bits from one table
// indexed by the next bits of the stream, longer ones by counting.
class Huffman {
 public:
  static constexpr int tableBits = 10;

  // False for lengths that make no prefix code.
  bool build(const int* lengths, int n) {
    counts_.fill(0);
    for (int i = 0; i < n; ++i) ++counts_[lengths[i]];
    counts_[0] = 0;
    std::array<int, 16> offsets{};
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
      left = (left << 1) - counts_[len];
      if (left < 0) return false;
      if (len < 15) offsets[len + 1] = offsets[len] + counts_[len];
    }
    for (int i = 0; i < n; ++i)
      if (lengths[i] != 0) symbols_[offsets[lengths[i]]++] = i;
    table_.fill(0);
    int code = 0, index = 0;
    for (int len = 1; len <= tableBits; ++len) {
      for (int k = 0; k < counts_[len]; ++k, ++code, ++index) {
        int reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
        auto entry = static_cast<std::uint16_t>(symbols_[index] << 4 | len);
        for (int fill = reversed; fill < (1 << tableBits); fill += 1 << len) table_[fill] = entry;
      }
      code <<= 1;
    }
    return true;
  }

  // The next symbol, or -1 when the bits are no code.
  int decode(BitReader& in) const {
    std::uint16_t entry = table_[in.peek(tableBits)];
    if (entry != 0) {
      in.take(entry & 15);
      return entry >> 4;
    }
    return slowDecode(in);
  }

 private:
  int slowDecode(BitReader& in) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= static_cast<int>(in.bits(1));
      int count = counts_[len];
      if (code - count < first) return symbols_[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }

  std::array<int, 16> counts_{};
  std::array<int, 320> symbols_{};
  std::array<std::uint16_t, 1 << tableBits> table_{};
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
    in.bits(lengthExtraBits(symbol));
    int distance = distances.decode(in);
    if (distance < 0 || distance > 29) return false;
    in.bits(distanceExtraBits(distance));
  }
}

bool skipDynamicBlock(BitReader& in) {
  static constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int literals = static_cast<int>(in.bits(5)) + 257, distances = static_cast<int>(in.bits(5)) + 1;
  int codeLengths = static_cast<int>(in.bits(4)) + 4;
  int lengths[320] = {};
  for (int i = 0; i < codeLengths; ++i) lengths[order[i]] = static_cast<int>(in.bits(3));
  Huffman lengthCode;
  if (!lengthCode.build(lengths, 19)) return false;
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
  if (!literalCode.build(all, literals) || !distanceCode.build(all + literals, distances)) return false;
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
      in.skipBytes(length);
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
  PieceBytes bytes;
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
    PieceBytes& bytes = worker->bytes;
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

std::uint8_t* PieceBytes::resize(std::size_t size) {
  if (size > capacity_) {
    data_.reset(new std::uint8_t[size]);
    capacity_ = size;
  }
  size_ = size;
  return data_.get();
}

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
  return zlibCompress(pieces, [&](std::size_t i, PieceBytes& bytes) {
    std::size_t start = i * pieceSize, length = std::min(pieceSize, size - start);
    if (length > 0) std::memcpy(bytes.resize(length), data + start, length);
    else bytes.resize(0);
    return true;
  }, level);
}

}  // namespace pictrove::ParallelDeflate
