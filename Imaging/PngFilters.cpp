/*
 * Picks, for one PNG row at a time, the filter whose output should code smallest, and writes the
 * filter's number followed by the filtered bytes. filterRow takes the AVX2 path where the
 * processor has it and the portable one elsewhere. Both sum table costs for the five filters, let
 * cheapest choose, then filter again with the winner, so they write the same bytes. The cost
 * tables come from firstGuess or, once there are byte counts, from costsOf.
 */
#include "Imaging/PngFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pictrove::PngFilters {

namespace {

// The values are PNG's own filter type numbers and are written out as they are, so their order
// can't change.
enum Filter { none, sub, up, average, paeth };
constexpr int filters = 5;

std::uint8_t quarterBits(double bits) { return static_cast<std::uint8_t>(std::clamp(std::lround(bits * 4), 1L, 255L)); }

// PNG predicts from p = a + b − c and takes the neighbour nearest to p; |p − a| comes down to |b −
// c| and |p − b| to |a − c|. Ties go to a, then b, as a decoder expects. With a = 10, b = 20, c =
// 12 the distances are 8, 2 and 6, so b is taken.
inline std::uint8_t paethOf(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Byte i of the row under the filter; the bytes before the row are zero.
inline std::uint8_t filtered(int filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t i,
                             std::size_t bpp) {
  const int x = row[i], a = row[i - bpp], b = above[i], c = above[i - bpp];
  // Differences wrap modulo 256, which a decoder undoes by adding: x = 5 with a = 10 gives 251.
  switch (filter) {
    case none: return static_cast<std::uint8_t>(x);
    case sub: return static_cast<std::uint8_t>(x - a);
    case up: return static_cast<std::uint8_t>(x - b);
    case average: return static_cast<std::uint8_t>(x - ((a + b) >> 1));
    default: return static_cast<std::uint8_t>(x - paethOf(a, b, c));
  }
}

// Only a strictly smaller sum replaces the best, so a tie keeps the lower-numbered filter on both
// paths.
int cheapest(const std::uint64_t (&sums)[filters]) {
  int best = 0;
  for (int f = 1; f < filters; ++f)
    if (sums[f] < sums[best]) best = f;
  return best;
}

void portableRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t bpp,
                 const Costs& costs, std::uint8_t* out) {
  std::uint8_t cost[256];
  for (int v = 0; v < 256; ++v) cost[v] = v < 16 ? costs.low[v] : v >= 240 ? costs.high[v - 240] : costs.middle[v >> 4];
  std::uint64_t sums[filters] = {};
  for (int f = 0; f < filters; ++f)
    for (std::size_t i = 0; i < size; ++i) sums[f] += cost[filtered(f, row, above, i, bpp)];
  const int best = cheapest(sums);
  out[0] = static_cast<std::uint8_t>(best);
  for (std::size_t i = 0; i < size; ++i) out[1 + i] = filtered(best, row, above, i, bpp);
}

#if defined(__x86_64__)
#define PICTROVE_AVX2 __attribute__((target("avx2")))

// The five filters of 32 bytes at once. Paeth's choice needs |a + b − 2c|,
// up to 510: it is |pa − pb| where a and b lie on either side of c, and
// pa + pb (saturated, which compares the same) where they lie on one side.
struct Neighbours {
  __m256i x, a, b, c;
};

PICTROVE_AVX2 inline __m256i at(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The neighbours are unfiltered bytes, so no byte waits on another's result and 32 can go at once.
// Near the row's ends this reads into the padding on either side.
PICTROVE_AVX2 inline Neighbours load(const std::uint8_t* row, const std::uint8_t* above, std::size_t i,
                                     std::size_t bpp) {
  return {at(row + i), at(row + i - bpp), at(above + i), at(above + i - bpp)};
}

// Saturating subtraction leaves zero in the direction that would go negative, so the OR holds the
// other one.
PICTROVE_AVX2 inline __m256i absoluteDifference(__m256i p, __m256i q) {
  return _mm256_or_si256(_mm256_subs_epu8(p, q), _mm256_subs_epu8(q, p));
}

// AVX2 orders bytes only as signed numbers; unsigned p ≤ q holds exactly when min(p, q) is p.
PICTROVE_AVX2 inline __m256i atMost(__m256i p, __m256i q) { return _mm256_cmpeq_epi8(_mm256_min_epu8(p, q), p); }

template <int filter>
PICTROVE_AVX2 inline __m256i filtered(const Neighbours& n) {
  if constexpr (filter == none) return n.x;
  if constexpr (filter == sub) return _mm256_sub_epi8(n.x, n.a);
  if constexpr (filter == up) return _mm256_sub_epi8(n.x, n.b);
  if constexpr (filter == average) {
    // The average instruction rounds up where PNG rounds down, so one is taken off when a + b is
    // odd: 3 and 4 average to 4, less 1 is 3.
    const __m256i rounding = _mm256_and_si256(_mm256_xor_si256(n.a, n.b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(n.x, _mm256_sub_epi8(_mm256_avg_epu8(n.a, n.b), rounding));
  }
  if constexpr (filter == paeth) {
    const __m256i pa = absoluteDifference(n.b, n.c), pb = absoluteDifference(n.a, n.c);
    // A neighbour equal to c counts as above it. Either side would do, since pa or pb is then zero
    // and their sum and difference agree.
    const __m256i aAbove = _mm256_cmpeq_epi8(_mm256_max_epu8(n.a, n.c), n.a);
    const __m256i bAbove = _mm256_cmpeq_epi8(_mm256_max_epu8(n.b, n.c), n.b);
    const __m256i pc = _mm256_blendv_epi8(absoluteDifference(pa, pb), _mm256_adds_epu8(pa, pb),
                                          _mm256_cmpeq_epi8(aAbove, bAbove));
    const __m256i useA = _mm256_and_si256(atMost(pa, pb), atMost(pa, pc));
    const __m256i predicted = _mm256_blendv_epi8(_mm256_blendv_epi8(n.c, n.b, atMost(pb, pc)), n.a, useA);
    return _mm256_sub_epi8(n.x, predicted);
  }
}

struct CostTables {
  __m256i low, high, middle;
};

PICTROVE_AVX2 inline __m256i costOf(const CostTables& t, __m256i v) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  // There is no shift for single bytes, so the 16-bit one drags in bits of the neighbouring byte,
  // which the mask removes.
  const __m256i lo = _mm256_and_si256(v, nibble), hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  __m256i cost = _mm256_shuffle_epi8(t.middle, hi);
  cost = _mm256_blendv_epi8(cost, _mm256_shuffle_epi8(t.low, lo), _mm256_cmpeq_epi8(hi, _mm256_setzero_si256()));
  return _mm256_blendv_epi8(cost, _mm256_shuffle_epi8(t.high, lo), _mm256_cmpeq_epi8(hi, nibble));
}

// The byte shuffle looks up within each 128-bit half separately, so both halves need the 16
// entries.
PICTROVE_AVX2 inline __m256i table(const std::array<std::uint8_t, 16>& t) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The mask goes on the costs, not on the values, because a zero byte has a cost too. The sum of
// differences from zero adds up eight costs into each 64-bit lane, so long rows don't overflow.
PICTROVE_AVX2 inline void add(__m256i& sum, const CostTables& tables, __m256i v, __m256i mask) {
  sum = _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_and_si256(costOf(tables, v), mask), _mm256_setzero_si256()));
}

template <int filter>
PICTROVE_AVX2 void store(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t bpp,
                         std::uint8_t* out) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), filtered<filter>(load(row, above, i, bpp)));
  if (i == size) return;
  // The tail is filtered as a full step but copied by its true length, so nothing is written past
  // the row's end in `out`.
  alignas(32) std::uint8_t last[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(last), filtered<filter>(load(row, above, i, bpp)));
  std::memcpy(out + i, last, size - i);
}

PICTROVE_AVX2 void fastRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t bpp,
                           const Costs& costs, std::uint8_t* out) {
  const CostTables tables{table(costs.low), table(costs.high), table(costs.middle)};
  // The first `k` of 32 bytes, for the row's last, partial step.
  static constexpr std::uint8_t kept[64] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  __m256i sums[filters];
  for (__m256i& s : sums) s = _mm256_setzero_si256();
  for (std::size_t i = 0; i < size; i += 32) {
    const Neighbours n = load(row, above, i, bpp);
    // In a row of 70 bytes the last step has 6 left and loads from kept + 26: six 0xff bytes, then
    // 26 of the zeros that fill the rest of the array.
    const __m256i mask = size - i >= 32 ? _mm256_set1_epi8(-1) : at(kept + 32 - (size - i));
    add(sums[none], tables, filtered<none>(n), mask);
    add(sums[sub], tables, filtered<sub>(n), mask);
    add(sums[up], tables, filtered<up>(n), mask);
    add(sums[average], tables, filtered<average>(n), mask);
    add(sums[paeth], tables, filtered<paeth>(n), mask);
  }
  std::uint64_t totals[filters];
  for (int f = 0; f < filters; ++f) {
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums[f]);
    totals[f] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  }
  const int best = cheapest(totals);
  out[0] = static_cast<std::uint8_t>(best);
  switch (best) {
    case none: std::memcpy(out + 1, row, size); break;
    case sub: store<sub>(row, above, size, bpp, out + 1); break;
    case up: store<up>(row, above, size, bpp, out + 1); break;
    case average: store<average>(row, above, size, bpp, out + 1); break;
    default: store<paeth>(row, above, size, bpp, out + 1); break;
  }
}

// Asked at run time, since the AVX2 functions are built in whatever the processor; the first
// answer is kept.
bool hasAvx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}
#endif

}  // namespace

Costs firstGuess() {
  auto guess = [](int v) {
    // As a signed byte 255 is −1, so it costs what 1 does: 1 + 2 · log2(2) = 3 bits, stored as 12.
    const int difference = std::abs(static_cast<int>(static_cast<std::int8_t>(v)));
    return 1 + 2 * std::log2(difference + 1.0);
  };
  Costs costs;
  for (int v = 0; v < 16; ++v) {
    costs.low[static_cast<std::size_t>(v)] = quarterBits(guess(v));
    costs.high[static_cast<std::size_t>(v)] = quarterBits(guess(240 + v));
    double sum = 0;
    for (int k = 0; k < 16; ++k) sum += guess(v * 16 + k);
    costs.middle[static_cast<std::size_t>(v)] = quarterBits(sum / 16);
  }
  return costs;
}

// Each cost is the ideal code length, log2(total / count), capped at 20 bits. After 1023 counted
// bytes, a value not among them costs log2(1024 / 0.5) = 11 bits, stored as 44.
Costs costsOf(const std::uint32_t counts[256]) {
  double total = 0;
  for (int v = 0; v < 256; ++v) total += counts[v];
  total += 1;
  // A value never seen costs as one seen half a time would.
  auto bits = [&](double count, double members) { return std::min(20.0, std::log2(total * members / (count + 0.5))); };
  Costs costs;
  for (int v = 0; v < 16; ++v) {
    costs.low[static_cast<std::size_t>(v)] = quarterBits(bits(counts[v], 1));
    costs.high[static_cast<std::size_t>(v)] = quarterBits(bits(counts[240 + v], 1));
    double group = 0;
    for (int k = 0; k < 16; ++k) group += counts[v * 16 + k];
    // The group's count is spread evenly over its 16 values, which makes each four bits dearer
    // than a single value with that count, up to the cap.
    costs.middle[static_cast<std::size_t>(v)] = quarterBits(bits(group, 16));
  }
  return costs;
}

void filterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t bytesPerPixel,
               const Costs& costs, std::uint8_t* out) {
#if defined(__x86_64__)
  if (hasAvx2()) return fastRow(row, above, size, bytesPerPixel, costs, out);
#endif
  portableRow(row, above, size, bytesPerPixel, costs, out);
}

}  // namespace pictrove::PngFilters
