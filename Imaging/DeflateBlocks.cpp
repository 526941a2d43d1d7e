/*
 * Walks a raw deflate stream block by block until the one marked final and reports the bit range
 * it covers. Stored blocks are jumped over by their length, while fixed and dynamic ones are
 * decoded symbol by symbol, as only the end-of-block code shows where they stop. One BitReader is
 * passed through all the steps and holds the position. Reads past the end yield zeros instead of
 * failing, so a result counts only once ok() has been checked.
 */
#include "Imaging/DeflateBlocks.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace pictrove::DeflateBlocks {

namespace {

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
  // The window is loaded in whole bytes, so the count modulo 8 is what remains of the current
  // byte.
  void alignToByte() { take(count_ & 7); }
  // Skips whole bytes; only on a byte boundary.
  void skipBytes(std::size_t bytes) {
    std::size_t buffered = static_cast<std::size_t>(count_) / 8;
    if (bytes <= buffered) {
      take(static_cast<int>(bytes * 8));
      return;
    }
    // The buffered bytes are already counted in next_, so only the rest is added. The window must
    // be emptied, as its bits belong to the skipped bytes.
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
      // Only whole bytes that fit are counted: with 13 bits held, 6 bytes enter and the count
      // becomes 61. Bits of the seventh byte already lie above the count; the next refill ORs the
      // same values over them, which changes nothing.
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
    // Lengths must be 0 to 15, and 0 means the symbol is unused. Lengths 2, 1, 3, 3 give offsets
    // 0, 1, 2 for lengths 1, 2, 3 and the symbol order 1, 0, 2, 3.
    counts_.fill(0);
    for (int i = 0; i < n; ++i) ++counts_[lengths[i]];
    counts_[0] = 0;
    std::array<int, 16> offsets{};
    int left = 1;
    for (int len = 1; len <= 15; ++len) {
      left = (left << 1) - counts_[len];
      // More codes than the bits can tell apart. A code with unused patterns left over is
      // accepted, and decode returns -1 on those.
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
        // Codes arrive first bit first but peek puts the first bit lowest, so the index is the
        // code reversed. The 3-bit code 110 becomes 3 and fills 3, 11, 19 and so on, whatever bits
        // follow it.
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
    // A length is at least 1, so a zero entry means no code this short matches. Nothing has been
    // taken yet, and slowDecode starts again from the first bit.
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
      // `first` is the lowest code of this length and `index` the place of its symbol, so a code
      // below first + count is found by its distance from `first`.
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
    // Without the ok() check, the zeros past the end could decode as literals for ever.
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
  // The 5-bit fields allow at most 288 + 32 lengths, which is exactly 320.
  int lengths[320] = {};
  for (int i = 0; i < codeLengths; ++i) lengths[order[i]] = static_cast<int>(in.bits(3));
  Huffman lengthCode;
  if (!lengthCode.build(lengths, 19)) return false;
  // Both codes' lengths share one array because a repeat may run from the literal lengths into the
  // distance lengths.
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
    // Symbols 286 and 287 are rejected by skipCodes but need their lengths here: without them the
    // 9-bit codes would start at 396 instead of 400.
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

}  // namespace

std::optional<FinalBlock> finalBlock(const std::uint8_t* data, std::size_t size) {
  BitReader in(data, size);
  while (true) {
    // Taken before the three header bits are read. A lone empty stored block gives 0 and 40: three
    // bits, padding to 8, then 32 bits of lengths.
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
    // Type 3 leaves ok false and ends here too. The second check catches a stored block whose data
    // runs past the end.
    if (!ok || !in.ok()) return std::nullopt;
    if (final) return FinalBlock{header, in.position()};
  }
}

}  // namespace pictrove::DeflateBlocks
