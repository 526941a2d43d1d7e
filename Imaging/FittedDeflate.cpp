#include "Imaging/FittedDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace pictrove::FittedDeflate {

namespace {

// Literals 0-255, the end of the block, then the codes of match lengths.
constexpr int symbols = 286;
constexpr int endOfBlock = 256;
// Deflate allows 15 bits; at 14 four literals go to the output at once, for
// a loss too small to see (only symbols rarer than one in 16384 are longer).
constexpr int longestCode = 14;
constexpr int longestLengthsCode = 7;
constexpr std::size_t shortestMatch = 3, longestMatch = 258;
constexpr std::size_t storedBlock = 65535;

struct LengthCode {
  std::uint16_t symbol = 0;
  std::uint8_t extraBits = 0;
  std::uint8_t extra = 0;
};

// The code of each match length from 3 to 258.
constexpr std::array<LengthCode, longestMatch + 1> lengthCodes = [] {
  constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr int extraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthCode, longestMatch + 1> codes{};
  for (int code = 0; code < 29; ++code) {
    const int end = code == 28 ? 259 : base[code] + (1 << extraBits[code]);
    for (int length = base[code]; length < end && length <= 258; ++length)
      codes[static_cast<std::size_t>(length)] = {static_cast<std::uint16_t>(257 + code),
                                                  static_cast<std::uint8_t>(extraBits[code]),
                                                  static_cast<std::uint8_t>(length - base[code])};
  }
  return codes;
}();

// Runs of zeros in `size` bytes as matches at distance 1, the rest as
// literals, in order: the same walk counts the symbols and then writes them.
// Eight bytes are looked at at once: only a run that holds eight zero bytes
// from where the walk is becomes a match, which is every run of 15 or more.
// What the walk calls goes inline into it, so that it is made once for a
// processor with BMI2's shifts, which take a third of its time.
#define PICTROVE_INLINE [[gnu::always_inline]] inline

template <class Sink>
PICTROVE_INLINE void walk(const std::uint8_t* data, std::size_t size, Sink& sink) {
  std::size_t i = 0;
  while (i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word != 0) {
      sink.literals8(data + i);
      i += 8;
      continue;
    }
    std::size_t end = i + 8;
    while (end + 8 <= size) {
      std::memcpy(&word, data + end, 8);
      if (word != 0) break;
      end += 8;
    }
    while (end < size && data[end] == 0) ++end;
    // A match copies the byte before it: the first zero goes as itself
    // unless one came before (never from the piece before, unknown here).
    if (i == 0 || data[i - 1] != 0) sink.literal(0), ++i;
    for (std::size_t left = end - i; left > 0;) {
      if (left < shortestMatch) {
        while (left-- > 0) sink.literal(0);
        break;
      }
      // What a longest match leaves must make a match of its own.
      std::size_t take = std::min(left, longestMatch);
      if (left > longestMatch && left - longestMatch < shortestMatch) take = left - shortestMatch;
      sink.match(take);
      left -= take;
    }
    i = end;
  }
  for (; i < size; ++i) sink.literal(data[i]);
}

struct Counting {
  // Four tables in turn, so that a byte's count never waits on the last one's.
  std::uint32_t counts[4][symbols] = {};
  PICTROVE_INLINE void literal(std::uint8_t b) { ++counts[0][b]; }
  PICTROVE_INLINE void literals8(const std::uint8_t* p) {
    ++counts[0][p[0]], ++counts[1][p[1]], ++counts[2][p[2]], ++counts[3][p[3]];
    ++counts[0][p[4]], ++counts[1][p[5]], ++counts[2][p[6]], ++counts[3][p[7]];
  }
  PICTROVE_INLINE void match(std::size_t length) { ++counts[0][lengthCodes[length].symbol]; }
  void total(std::uint32_t* out) const {
    for (int s = 0; s < symbols; ++s) out[s] = counts[0][s] + counts[1][s] + counts[2][s] + counts[3][s];
  }
};

// The best Huffman code lengths of at most `limit` bits for the counts
// (package-merge), two codes at the least so that the code is complete (a
// decoder refuses one that isn't).
void codeLengths(const std::uint32_t* counts, int n, int limit, std::uint8_t* lengths) {
  std::fill(lengths, lengths + n, 0);
  std::array<int, symbols> order{};
  int used = 0;
  for (int s = 0; s < n; ++s)
    if (counts[s] != 0) order[static_cast<std::size_t>(used++)] = s;
  if (used < 2) {
    const int only = used == 1 ? order[0] : 0;
    lengths[only] = 1;
    lengths[only == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(order.begin(), order.begin() + used, [&](int a, int b) {
    return counts[a] != counts[b] ? counts[a] < counts[b] : a < b;
  });
  // Items are the symbols, lightest first, and packages of two items of
  // the level below; each level is the symbols and the packages of the one
  // below merged by weight. A symbol's length is how often it is in the top
  // level's 2·used − 2 lightest items.
  struct Item {
    std::uint64_t weight;
    int symbol;  // or −1 for a package
    int left, right;
  };
  std::vector<Item> items;
  items.reserve(static_cast<std::size_t>(used) * static_cast<std::size_t>(2 * limit + 1));
  std::vector<int> level, below, merged;
  for (int k = 0; k < used; ++k) {
    items.push_back({counts[order[static_cast<std::size_t>(k)]], order[static_cast<std::size_t>(k)], -1, -1});
    level.push_back(k);
  }
  for (int depth = 1; depth < limit; ++depth) {
    below.swap(level);
    level.clear();
    std::size_t leaf = 0, pair = 0;
    while (leaf < static_cast<std::size_t>(used) || pair + 1 < below.size()) {
      const bool packages = pair + 1 < below.size();
      const std::uint64_t packed =
          packages ? items[static_cast<std::size_t>(below[pair])].weight + items[static_cast<std::size_t>(below[pair + 1])].weight : 0;
      if (leaf < static_cast<std::size_t>(used) && (!packages || items[leaf].weight <= packed)) {
        level.push_back(static_cast<int>(leaf++));
        continue;
      }
      items.push_back({packed, -1, below[pair], below[pair + 1]});
      level.push_back(static_cast<int>(items.size() - 1));
      pair += 2;
    }
  }
  std::vector<int> stack(level.begin(), level.begin() + (2 * used - 2));
  while (!stack.empty()) {
    const Item& item = items[static_cast<std::size_t>(stack.back())];
    stack.pop_back();
    if (item.symbol >= 0) {
      ++lengths[item.symbol];
      continue;
    }
    stack.push_back(item.left);
    stack.push_back(item.right);
  }
}

// The canonical codes of the lengths, their bits reversed, as deflate
// writes a code's first bit first.
void canonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  std::array<int, 16> count{}, next{};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  for (int l = 1; l <= 15; ++l) next[static_cast<std::size_t>(l)] = (next[static_cast<std::size_t>(l - 1)] + count[static_cast<std::size_t>(l - 1)]) << 1;
  for (int s = 0; s < n; ++s) {
    const int l = lengths[s];
    if (l == 0) {
      codes[s] = 0;
      continue;
    }
    unsigned code = static_cast<unsigned>(next[static_cast<std::size_t>(l)]++), reversed = 0;
    for (int b = 0; b < l; ++b, code >>= 1) reversed = reversed << 1 | (code & 1);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// Bits in the order deflate reads them, eight bytes stored at a time: after
// each flush fewer than 8 are held, so up to 56 more may be put.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}
  PICTROVE_INLINE void put(std::uint64_t value, int count) {
    held_ |= value << bits_;
    bits_ += count;
  }
  PICTROVE_INLINE void flush() {
    // The first bit out is the lowest: bytes in little-endian order.
    const std::uint64_t bytes = std::endian::native == std::endian::little ? held_ : __builtin_bswap64(held_);
    std::memcpy(out_, &bytes, 8);
    const int whole = bits_ >> 3;
    out_ += whole;
    held_ = whole == 8 ? 0 : held_ >> (whole * 8);
    bits_ &= 7;
  }
  // Up to the next byte boundary with zero bits; returns the end.
  std::uint8_t* finish() {
    flush();
    if (bits_ > 0) *out_++ = static_cast<std::uint8_t>(held_);
    bits_ = 0;
    held_ = 0;
    return out_;
  }

 private:
  std::uint8_t* out_;
  std::uint64_t held_ = 0;
  int bits_ = 0;
};

struct Writing {
  BitWriter& bits;
  // A code's bits below, its length from bit 16.
  const std::uint32_t* code;
  PICTROVE_INLINE void literal(std::uint8_t b) {
    bits.put(code[b] & 0xffff, static_cast<int>(code[b] >> 16));
    bits.flush();
  }
  // Four literals' codes joined before they go in, which no code longer
  // than 14 bits keeps under 57.
  PICTROVE_INLINE void literals4(const std::uint8_t* p) {
    const std::uint32_t a = code[p[0]], b = code[p[1]], c = code[p[2]], d = code[p[3]];
    const std::uint64_t ab = (a & 0xffff) | std::uint64_t{b & 0xffff} << (a >> 16);
    const std::uint64_t cd = (c & 0xffff) | std::uint64_t{d & 0xffff} << (c >> 16);
    const unsigned abLength = (a >> 16) + (b >> 16);
    bits.put(ab | cd << abLength, static_cast<int>(abLength + (c >> 16) + (d >> 16)));
    bits.flush();
  }
  PICTROVE_INLINE void literals8(const std::uint8_t* p) {
    literals4(p);
    literals4(p + 4);
  }
  PICTROVE_INLINE void match(std::size_t length) {
    const LengthCode& l = lengthCodes[length];
    bits.put(code[l.symbol] & 0xffff, static_cast<int>(code[l.symbol] >> 16));
    bits.put(l.extra, l.extraBits);
    bits.put(0, 1);  // distance 1: the first of two one-bit codes
    bits.flush();
  }
};

template <class Sink>
void walkPortably(const std::uint8_t* data, std::size_t size, Sink& sink) {
  walk(data, size, sink);
}

#if defined(__x86_64__)
template <class Sink>
__attribute__((target("bmi2"))) void walkWithBmi2(const std::uint8_t* data, std::size_t size, Sink& sink) {
  walk(data, size, sink);
}

bool hasBmi2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("bmi2"));
  return has;
}
#endif

template <class Sink>
void walkAll(const std::uint8_t* data, std::size_t size, Sink& sink) {
#if defined(__x86_64__)
  if (hasBmi2()) return walkWithBmi2(data, size, sink);
#endif
  walkPortably(data, size, sink);
}

// The code lengths of both codes in deflate's run-length coding of them:
// each entry a symbol of the code-length code (0-18) and its extra bits.
struct LengthRun {
  std::uint8_t symbol;
  std::uint8_t extra;
};

int runLengths(const std::uint8_t* all, int n, LengthRun* runs) {
  int count = 0;
  for (int i = 0; i < n;) {
    const std::uint8_t value = all[i];
    int same = 1;
    while (i + same < n && all[i + same] == value) ++same;
    i += same;
    if (value == 0) {
      while (same >= 11) {
        const int take = std::min(same, 138);
        runs[count++] = {18, static_cast<std::uint8_t>(take - 11)};
        same -= take;
      }
      if (same >= 3) {
        runs[count++] = {17, static_cast<std::uint8_t>(same - 3)};
        same = 0;
      }
      while (same-- > 0) runs[count++] = {0, 0};
      continue;
    }
    runs[count++] = {value, 0};
    --same;
    while (same >= 3) {
      const int take = std::min(same, 6);
      runs[count++] = {16, static_cast<std::uint8_t>(take - 3)};
      same -= take;
    }
    while (same-- > 0) runs[count++] = {value, 0};
  }
  return count;
}

std::size_t stored(const std::uint8_t* data, std::size_t size, bool last, std::uint8_t* out) {
  std::uint8_t* start = out;
  std::size_t done = 0;
  do {
    const std::size_t n = std::min(storedBlock, size - done);
    const bool final = last && done + n == size;
    *out++ = final ? 1 : 0;
    const auto length = static_cast<std::uint16_t>(n);
    const auto complement = static_cast<std::uint16_t>(~length);
    *out++ = static_cast<std::uint8_t>(length), *out++ = static_cast<std::uint8_t>(length >> 8);
    *out++ = static_cast<std::uint8_t>(complement), *out++ = static_cast<std::uint8_t>(complement >> 8);
    if (n > 0) std::memcpy(out, data + done, n);
    out += n;
    done += n;
  } while (done < size);
  return static_cast<std::size_t>(out - start);
}

// Stored blocks of 64 KiB, five bytes of header each; an empty piece is one.
std::size_t storedSize(std::size_t size) {
  return size + 5 * std::max<std::size_t>(1, (size + storedBlock - 1) / storedBlock);
}

}  // namespace

std::size_t bound(std::size_t size) {
  // A coded piece that would not be smaller than stored blocks goes stored;
  // the writer stores eight bytes at a time.
  return storedSize(size) + 8;
}

std::size_t compress(const std::uint8_t* data, std::size_t size, bool last, std::uint8_t* out) {
  std::uint32_t counts[symbols];
  {
    Counting counting;
    walkAll(data, size, counting);
    counting.total(counts);
  }
  counts[endOfBlock] = 1;
  std::uint8_t lengths[symbols + 2];
  codeLengths(counts, symbols, longestCode, lengths);
  // Distances: two codes of one bit, of which the first (distance 1) is used.
  int literalCount = symbols;
  while (literalCount > 257 && lengths[literalCount - 1] == 0) --literalCount;
  lengths[literalCount] = 1;
  lengths[literalCount + 1] = 1;
  const int all = literalCount + 2;

  std::uint64_t payload = 0;
  for (int s = 0; s < literalCount; ++s) {
    payload += std::uint64_t{counts[s]} * lengths[s];
    // A match's extra bits and its distance's one.
    const int extra = s < 265 || s == 285 ? 0 : (s - 261) / 4;
    if (s > endOfBlock) payload += std::uint64_t{counts[s]} * static_cast<unsigned>(extra + 1);
  }

  LengthRun runs[symbols + 2];
  const int runCount = runLengths(lengths, all, runs);
  std::uint32_t lengthCounts[19] = {};
  for (int k = 0; k < runCount; ++k) ++lengthCounts[runs[k].symbol];
  std::uint8_t lengthLengths[19];
  codeLengths(lengthCounts, 19, longestLengthsCode, lengthLengths);
  std::uint16_t lengthsCodes[19];
  canonicalCodes(lengthLengths, 19, lengthsCodes);
  static constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int orderCount = 19;
  while (orderCount > 4 && lengthLengths[order[orderCount - 1]] == 0) --orderCount;

  std::uint64_t header = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(orderCount);
  for (int k = 0; k < runCount; ++k) {
    const int s = runs[k].symbol;
    header += lengthLengths[s] + (s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
  }
  const std::size_t coded = static_cast<std::size_t>((header + payload + 7) / 8) + (last ? 0 : 5);
  if (coded >= storedSize(size)) return stored(data, size, last, out);

  std::uint16_t codes[symbols + 2];
  canonicalCodes(lengths, literalCount, codes);
  std::uint32_t table[symbols];
  for (int s = 0; s < symbols; ++s)
    table[s] = s < literalCount ? static_cast<std::uint32_t>(codes[s]) | static_cast<std::uint32_t>(lengths[s]) << 16 : 0;

  BitWriter bits(out);
  bits.put(last ? 1 : 0, 1);
  bits.put(2, 2);  // dynamic codes
  bits.put(static_cast<std::uint64_t>(literalCount - 257), 5);
  bits.put(1, 5);  // two distance codes
  bits.put(static_cast<std::uint64_t>(orderCount - 4), 4);
  bits.flush();
  for (int k = 0; k < orderCount; ++k) {
    bits.put(lengthLengths[order[k]], 3);
    bits.flush();
  }
  for (int k = 0; k < runCount; ++k) {
    const int s = runs[k].symbol;
    bits.put(lengthsCodes[s], lengthLengths[s]);
    if (s >= 16) bits.put(runs[k].extra, s == 16 ? 2 : s == 17 ? 3 : 7);
    bits.flush();
  }
  Writing writing{bits, table};
  walkAll(data, size, writing);
  bits.put(table[endOfBlock] & 0xffff, static_cast<int>(table[endOfBlock] >> 16));
  if (!last) bits.put(0, 3);  // an empty stored block, not the last
  std::uint8_t* end = bits.finish();
  if (!last)
    for (std::uint8_t b : {0x00, 0x00, 0xff, 0xff}) *end++ = b;
  return static_cast<std::size_t>(end - out);
}

}  // namespace pictrove::FittedDeflate
