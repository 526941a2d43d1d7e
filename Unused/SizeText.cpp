/*
 * Turns counts and seconds into display strings. The savings text is built from bytes and
 * percentSaved and repeats the latter's test for nothing saved, so the two conditions must change
 * together.
 */
#include "Unused/SizeText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Base/ByteCountText.h"

namespace pictrove::engine::SizeText {

std::string bytes(std::int64_t count) { return ByteCountText::file(count); }

std::int64_t percentSaved(std::int64_t original, std::int64_t result) {
  if (original <= 0 || result >= original) return 0;
  // Rounds to the nearest percent, so 1000 bytes cut to 996 give 0 and 1000 cut to 4 give 100.
  return std::llround(double(original - result) / double(original) * 100);
}

std::string savings(std::int64_t original, std::int64_t result) {
  if (original <= 0 || result >= original) return "No smaller than the original";
  return "Saves " + bytes(original - result) + " (" + std::to_string(percentSaved(original, result)) + "%)";
}

std::string duration(double seconds) {
  // NaN and infinity read as 0:00. Rounding comes before the split, so 59.6 gives 1:00 and not
  // 0:60.
  long long n = std::isfinite(seconds) ? std::llround(seconds) : 0;
  char text[64];
  if (n < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", n / 60, n % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", n / 3600, n / 60 % 60, n % 60);
  return text;
}

std::string resolution(std::int64_t width, std::int64_t height) { return std::to_string(std::min(width, height)) + "p"; }

std::string dimensions(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + " \u00d7 " + std::to_string(height);
}

}  // namespace pictrove::engine::SizeText
