/*
 * Decides at launch whether a version's notes are due. `launch` swaps the stored version for the
 * running one and passes the old value to `shouldShow`, which leaves the ordering to `isNewer`.
 * Versions are compared as lists of numbers from `parts`, so 2.10 is newer than 2.9.
 */
#include "SibraKit/SibraWhatsNew/WhatsNew.h"

#include <cstdint>
#include <vector>

#include "Core/Base/Unicode.h"

namespace pictrove::WhatsNew {

namespace {

std::vector<std::int64_t> parts(std::string_view version) {
  std::u32string text = Unicode::toUtf32(version);
  auto blank = [](char32_t c) { return Unicode::isWhitespace(c) && c != U'\n' && c != U'\r'; };
  std::size_t start = 0, end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  // The first piece between spaces and hyphens: "2.1-beta 3" is 2.1.
  std::size_t pieceStart = start;
  while (pieceStart < end && (text[pieceStart] == U' ' || text[pieceStart] == U'-')) ++pieceStart;
  std::size_t pieceEnd = pieceStart;
  while (pieceEnd < end && text[pieceEnd] != U' ' && text[pieceEnd] != U'-') ++pieceEnd;

  std::vector<std::int64_t> out;
  std::size_t i = pieceStart;
  while (i < pieceEnd) {
    std::size_t next = i;
    while (next < pieceEnd && text[next] != U'.') ++next;
    // An empty piece is left out and one without leading digits counts as 0: "2..1" is 2, 1 and
    // "2.x.1" is 2, 0, 1.
    if (next > i) {
      // The leading run of numbers, read as an ASCII decimal that fits.
      std::size_t run = i;
      while (run < next && Unicode::hasNumericType(text[run])) ++run;
      std::int64_t value = 0;
      bool readable = run > i;
      for (std::size_t k = i; k < run && readable; ++k) {
        char32_t c = text[k];
        // Tested before multiplying, so the sum can't overflow; a number too large for 64 bits
        // counts as 0.
        if (c < U'0' || c > U'9' || value > (INT64_MAX - (c - U'0')) / 10) readable = false;
        else value = value * 10 + (c - U'0');
      }
      out.push_back(readable ? value : 0);
    }
    i = next + 1;
  }
  return out;
}

}  // namespace

bool isNewer(std::string_view version, std::string_view than) {
  std::vector<std::int64_t> a = parts(version), b = parts(than);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::int64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

bool shouldShow(const std::optional<std::string>& lastSeen, std::string_view current, bool hasCompletedOnboarding,
                bool hasNotes) {
  if (!hasNotes) return false;
  // With no stored version, finished onboarding tells someone who ran an earlier version from a
  // newcomer.
  if (!lastSeen) return hasCompletedOnboarding;
  return isNewer(current, *lastSeen);
}

bool launch(std::string_view version, bool hasCompletedOnboarding, bool hasNotes, DefaultsStore& defaults) {
  // Must be read before the store below, or the version would be compared with itself and never be
  // newer.
  std::optional<std::string> lastSeen = defaults.stringValue(defaultsKey);
  defaults.setValue(defaultsKey, Json(std::string(version)));
  return shouldShow(lastSeen, version, hasCompletedOnboarding, hasNotes);
}

}  // namespace pictrove::WhatsNew
