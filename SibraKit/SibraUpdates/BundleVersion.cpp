/*
 * Reads dotted version text into lists of whole numbers and orders versions by those lists.
 * Parsing refuses the pair if either text is malformed, so comparing works on numbers alone and
 * "1.10" comes after "1.9".
 */
#include "SibraKit/SibraUpdates/BundleVersion.h"

#include <charconv>

namespace pictrove {

namespace {

std::optional<std::vector<unsigned long>> numbers(const std::string& text) {
  std::vector<unsigned long> parts;
  const char* p = text.data();
  const char* end = p + text.size();
  if (p == end) return std::nullopt;
  while (true) {
    // Refuses an empty part, as in "1..2", and a trailing dot, as in "1.".
    if (p == end || *p < '0' || *p > '9') return std::nullopt;
    unsigned long value = 0;
    auto [next, error] = std::from_chars(p, end, value);
    // A part too big for unsigned long refuses the text.
    if (error != std::errc()) return std::nullopt;
    parts.push_back(value);
    p = next;
    if (p == end) return parts;
    if (*p != '.') return std::nullopt;
    ++p;
  }
}

std::strong_ordering compare(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    // "1.4" against "1.4.2" compares 0 with 2 in the third place and is older; "1.4" and "1.4.0"
    // are equal.
    unsigned long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

}  // namespace

std::optional<BundleVersion> BundleVersion::parse(const std::string& shortVersion, const std::string& build) {
  auto s = numbers(shortVersion);
  auto b = numbers(build);
  if (!s || !b) return std::nullopt;
  return BundleVersion{std::move(*s), std::move(*b)};
}

std::strong_ordering BundleVersion::operator<=>(const BundleVersion& other) const {
  // The build number decides only between equal short versions.
  if (auto order = compare(shortVersion, other.shortVersion); order != 0) return order;
  return compare(build, other.build);
}

}  // namespace pictrove
