#include "Core/AI/SensitiveTextDetector.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "Core/AI/SensitiveShapes.h"
#include "Core/AI/TextCharacters.h"

namespace pictrove::SensitiveTextDetector {

namespace {

using Characters = TextCharacters;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }
bool isLocalPartChar(char c) { return isAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-'; }
bool isDomainChar(char c) { return isAsciiAlnum(c) || c == '.' || c == '-'; }
bool isTokenChar(char c) {
  return isAsciiAlnum(c) || c == '_' || c == '-' || c == '+' || c == '/' || c == '=' || c == '.';
}

// End of the run of characters satisfying `test` that starts at `from`.
template <class Test>
std::size_t runEnd(const Characters& chars, std::size_t from, Test test) {
  while (from < chars.size() && test(chars.ascii(from))) ++from;
  return from;
}

}  // namespace

std::vector<CharacterRange> emails(std::string_view text) {
  Characters chars(text);
  std::vector<CharacterRange> out;
  std::size_t start = 0;
  while (start < chars.size()) {
    if (!isLocalPartChar(chars.ascii(start))) {
      ++start;
      continue;
    }
    // The local part can only end right before the at sign, so every start
    // inside this run shares the same outcome.
    std::size_t at = runEnd(chars, start, isLocalPartChar);
    if (at >= chars.size() || chars.ascii(at) != '@') {
      start = at;
      continue;
    }
    std::size_t domainEnd = runEnd(chars, at + 1, isDomainChar);
    bool found = false;
    // Backtrack the domain from its longest form: it needs at least one
    // character, then a period and two letters.
    for (std::size_t dot = domainEnd; dot-- > at + 2;) {
      if (chars.ascii(dot) != '.') continue;
      std::size_t letters = runEnd(chars, dot + 1, isAsciiLetter);
      if (letters - (dot + 1) < 2) continue;
      out.push_back({start, letters});
      start = letters;
      found = true;
      break;
    }
    if (!found) start = at + 1;
  }
  return out;
}

std::vector<CharacterRange> secrets(std::string_view text) {
  Characters chars(text);
  std::vector<CharacterRange> out;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (!isTokenChar(chars.ascii(i))) {
      ++i;
      continue;
    }
    std::size_t end = runEnd(chars, i, isTokenChar);
    if (end - i >= 12) {
      std::size_t trimmed = end;
      while (trimmed > i && chars.ascii(trimmed - 1) == '.') --trimmed;
      if (isSecret(chars.text(i, trimmed))) out.push_back({i, trimmed});
    }
    i = end;
  }
  return out;
}

std::vector<CharacterRange> cardNumbers(std::string_view text) {
  Characters chars(text);
  std::vector<CharacterRange> out;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (!isAsciiDigit(chars.ascii(i))) {
      ++i;
      continue;
    }
    // One run: digit groups joined by single spaces or hyphens.
    std::vector<CharacterRange> groups;
    std::size_t at = i;
    while (true) {
      std::size_t end = runEnd(chars, at, isAsciiDigit);
      groups.push_back({at, end});
      char separator = end < chars.size() ? chars.ascii(end) : '\0';
      if ((separator == ' ' || separator == '-') && end + 1 < chars.size() && isAsciiDigit(chars.ascii(end + 1))) {
        at = end + 1;
        continue;
      }
      i = end;
      break;
    }
    std::size_t start = 0;
    while (start < groups.size()) {
      std::string digits;
      std::optional<std::size_t> last;
      for (std::size_t g = start; g < groups.size(); ++g) {
        digits += chars.text(groups[g].lowerBound, groups[g].upperBound);
        if (digits.size() > 19) break;
        if (digits.size() >= 13 && luhnValid(digits)) last = g;
      }
      if (last) {
        out.push_back({groups[start].lowerBound, groups[*last].upperBound});
        start = *last + 1;
      } else {
        ++start;
      }
    }
  }
  return out;
}

bool isSecret(std::string_view token) {
  if (token.find('@') != std::string_view::npos) return false;
  for (const auto& row : secretPrefixes) {
    if (!token.starts_with(row.prefix)) continue;
    Characters rest(token.substr(row.prefix.size()));
    bool plain = true;
    for (std::size_t i = 0; i < rest.size() && plain; ++i) {
      char c = rest.ascii(i);
      plain = isAsciiAlnum(c) || c == '_' || c == '-';
    }
    if (plain && rest.size() >= row.minimumRest) return true;
  }
  return isAWSAccessKey(token) || isHighEntropyToken(token);
}

bool isAWSAccessKey(std::string_view token) {
  Characters chars(token);
  if (chars.size() != 20) return false;
  if (std::none_of(awsPrefixes.begin(), awsPrefixes.end(), [&](auto p) { return token.starts_with(p); })) return false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char c = chars.ascii(i);
    if (!((c >= 'A' && c <= 'Z') || isAsciiDigit(c))) return false;
  }
  return true;
}

bool isHighEntropyToken(std::string_view token) {
  Characters chars(token);
  std::size_t from = 0, to = chars.size();
  auto padding = [&](std::size_t i) { return chars.ascii(i) == '=' || chars.ascii(i) == '.'; };
  while (from < to && padding(from)) ++from;
  while (to > from && padding(to - 1)) --to;
  std::size_t length = to - from;
  if (length < 32) return false;
  bool upper = false, lower = false, digit = false, slash = false;
  for (std::size_t i = from; i < to; ++i) {
    char c = chars.ascii(i);
    upper |= c >= 'A' && c <= 'Z';
    lower |= c >= 'a' && c <= 'z';
    digit |= isAsciiDigit(c);
    slash |= c == '/';
  }
  if (slash && length < 40) return false;
  if (!upper || !lower || !digit) return false;
  return entropy(chars.text(from, to)) > 4.2;
}

double entropy(std::string_view text) {
  Characters chars(text);
  if (chars.size() == 0) return 0;
  std::map<std::string_view, std::size_t> counts;
  for (std::size_t i = 0; i < chars.size(); ++i) ++counts[chars.at(i)];
  double n = static_cast<double>(chars.size()), sum = 0;
  for (const auto& [character, count] : counts) {
    double p = static_cast<double>(count) / n;
    sum -= p * std::log2(p);
  }
  return sum;
}

bool luhnValid(std::string_view text) {
  if (text.size() < 2 || !std::all_of(text.begin(), text.end(), isAsciiDigit)) return false;
  int sum = 0;
  bool doubled = false;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    int d = *it - '0';
    if (doubled) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

std::vector<SensitiveMatch> matches(std::string_view text) {
  using Kind = SensitiveMatch::Kind;
  std::vector<SensitiveMatch> all;
  auto add = [&](Kind kind, const std::vector<CharacterRange>& ranges) {
    for (auto r : ranges) all.push_back({kind, r});
  };
  add(Kind::email, emails(text));
  add(Kind::secret, secrets(text));
  add(Kind::cardNumber, cardNumbers(text));
  SensitiveShapes::Found shapes = SensitiveShapes::all(text);
  all.insert(all.end(), shapes.matches.begin(), shapes.matches.end());
  // What reads as an address in "scheme://user:password@host" is the URL's
  // password and host: the host stays readable.
  if (!shapes.credentials.empty())
    std::erase_if(all, [&](const SensitiveMatch& m) {
      if (m.kind != Kind::email) return false;
      auto after = std::lower_bound(shapes.credentials.begin(), shapes.credentials.end(), m.range.lowerBound,
                                    [](const CharacterRange& r, std::size_t at) { return r.upperBound <= at; });
      return after != shapes.credentials.end() && after->overlaps(m.range);
    });
  std::stable_sort(all.begin(), all.end(), [](const SensitiveMatch& a, const SensitiveMatch& b) {
    if (a.range.lowerBound != b.range.lowerBound) return a.range.lowerBound < b.range.lowerBound;
    return a.range.upperBound > b.range.upperBound;
  });
  // Overlapping findings become one that covers them all: dropping the later
  // one would leave its part outside the earlier one readable.
  std::vector<SensitiveMatch> kept;
  for (const auto& m : all) {
    if (m.range.isEmpty()) continue;
    if (!kept.empty() && kept.back().range.overlaps(m.range))
      kept.back().range.upperBound = std::max(kept.back().range.upperBound, m.range.upperBound);
    else
      kept.push_back(m);
  }
  return kept;
}

std::string replaced(std::string_view text, const std::vector<SensitiveMatch>& found, std::string_view replacement) {
  if (found.empty()) return std::string(text);
  Characters chars(text);
  std::string out;
  std::size_t at = 0;
  // Matches are sorted and disjoint, so one forward pass replaces each once.
  for (const auto& m : found) {
    out += chars.text(at, std::min(m.range.lowerBound, chars.size()));
    out += replacement;
    at = std::min(m.range.upperBound, chars.size());
  }
  out += chars.text(at, chars.size());
  return out;
}

std::string redacted(std::string_view text, std::string_view replacement) {
  return replaced(text, matches(text), replacement);
}

bool containsSensitive(std::string_view text) { return !matches(text).empty(); }

}  // namespace pictrove::SensitiveTextDetector
