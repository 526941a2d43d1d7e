#include "Core/AI/SensitiveShapes.h"

#include <algorithm>
#include <array>
#include <string>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/TextCharacters.h"

namespace pictrove::SensitiveShapes {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool isKeyCharacter(char c) { return isAlnum(c) || c == '_' || c == '-' || c == '+' || c == '/' || c == '='; }
bool isLabelCharacter(char c) { return isAlnum(c) || c == '_' || c == '-' || c == '.'; }
// What ends a value written in a sentence or in code rather than belonging to it.
bool isClosing(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == ')' || c == ']' || c == '}' || c == '>' || isQuote(c);
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One byte per character; a character beyond ASCII is '\0', which is no
// space, so it stays inside the word it stands in.
struct Flat {
  explicit Flat(std::string_view text) : bytes(TextCharacters(text).flat()) {}
  std::string bytes;
  std::size_t size() const { return bytes.size(); }
  char operator[](std::size_t i) const { return i < bytes.size() ? bytes[i] : '\0'; }

  std::size_t wordEnd(std::size_t from) const {
    while (from < size() && !isSpace(bytes[from])) ++from;
    return from;
  }
  // The end of a value that runs from `from` to `end`, closing punctuation dropped.
  std::size_t trimmed(std::size_t from, std::size_t end) const {
    while (end > from && isClosing(bytes[end - 1])) --end;
    return end;
  }
  // Past the pieces after `end` that read as more of the same key, each
  // one space apart.
  std::size_t continued(std::size_t end) const {
    for (int pieces = 0; pieces < 6 && end + 1 < size() && isBlank(bytes[end]); ++pieces) {
      std::size_t from = end + 1;
      // A lone hyphen or underscore the reader set apart from its key.
      if ((bytes[from] == '-' || bytes[from] == '_') && from + 2 < size() && isBlank(bytes[from + 1])) from += 2;
      const std::size_t word = wordEnd(from);
      const std::size_t next = trimmed(from, word);
      if (!isKeyPiece(std::string_view(bytes).substr(from, next - from))) break;
      end = next;
      if (next < word) break;  // punctuation ends the key
    }
    return end;
  }
};

// Long, of letters and digits both, and not a word of one language: the
// characters vary about as much as a random key's do.
bool looksRandom(std::string_view word) {
  if (word.size() < 16) return false;
  bool letter = false, digit = false;
  for (char c : word) {
    if (!isKeyCharacter(c) && c != '.') return false;
    letter |= isLetter(c);
    digit |= isDigit(c);
  }
  return letter && digit && SensitiveTextDetector::entropy(word) >= 3.0;
}

// Label words whose value is a credential, by how the label ends.
constexpr std::array<std::string_view, 14> labelEndings{
    "password", "passwd",  "passphrase", "secret",    "token",      "apikey",    "api_key",
    "api-key",  "_key",    "-key",       "accesskey", "secretkey",  "privatekey", "authorization"};
// "key" alone is a label only after one of these ("API key:").
constexpr std::array<std::string_view, 4> keyQualifiers{"api", "secret", "access", "private"};
// The schemes an Authorization header names before its credential.
constexpr std::array<std::string_view, 4> schemes{"bearer", "basic", "token", "bot"};

bool isLabel(const std::string& lower, std::string_view before) {
  if (std::any_of(labelEndings.begin(), labelEndings.end(), [&](auto e) { return lower.ends_with(e); })) return true;
  if (lower != "key") return false;
  return std::any_of(keyQualifiers.begin(), keyQualifiers.end(), [&](auto q) { return lowered(before) == q; });
}

bool isScheme(std::string_view word) {
  const std::string lower = lowered(word);
  return std::any_of(schemes.begin(), schemes.end(), [&](auto s) { return lower == s; });
}

}  // namespace

bool isKeyPiece(std::string_view piece) {
  if (piece.size() < 2) return false;
  bool marked = false;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    // A period may come out as a comma, and a letter as one beyond ASCII
    // (which the flat text holds as '\0').
    const bool inner = i > 0 && i + 1 < piece.size() && (c == '.' || c == ',');
    if (!isKeyCharacter(c) && c != '\0' && !inner) return false;
    marked = marked || (i > 0 && (isUpper(c) || isDigit(c)));
  }
  return marked;
}

std::vector<CharacterRange> labelledValues(std::string_view text) {
  const Flat flat(text);
  std::vector<CharacterRange> out;
  std::size_t previousWordStart = 0, previousWordEnd = 0;
  std::size_t i = 0;
  while (i < flat.size()) {
    if (!isLabelCharacter(flat[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t end = i;
    while (end < flat.size() && isLabelCharacter(flat[end])) ++end;
    std::size_t labelEnd = end;
    while (labelEnd > start && flat[labelEnd - 1] == '.') --labelEnd;
    const std::string lower = lowered(flat.bytes.substr(start, labelEnd - start));
    const std::string_view before(flat.bytes.data() + previousWordStart, previousWordEnd - previousWordStart);
    previousWordStart = start, previousWordEnd = labelEnd;
    i = end;
    const bool bearer = lower == "bearer";
    if (!bearer && !isLabel(lower, before)) continue;

    // The separator: ":" or "=" (also ":=" and "=>"), after a closing quote of a quoted key.
    std::size_t j = labelEnd;
    if (isQuote(flat[j])) ++j;
    while (isBlank(flat[j])) ++j;
    bool separated = false;
    if (!bearer && (flat[j] == ':' || flat[j] == '=')) {
      separated = true;
      ++j;
      if (flat[j] == '=' || flat[j] == '>') ++j;
      while (isBlank(flat[j])) ++j;
    } else if (j == labelEnd) {
      continue;  // a label run straight into something else
    }
    if (j >= flat.size() || isSpace(flat[j])) continue;

    std::size_t valueStart = j, valueEnd;
    if (isQuote(flat[j])) {
      const char quote = flat[j];
      valueStart = ++j;
      while (j < flat.size() && flat[j] != quote && flat[j] != '\n') ++j;
      valueEnd = j;
    } else {
      valueEnd = flat.trimmed(valueStart, flat.wordEnd(valueStart));
    }
    if (valueEnd <= valueStart) continue;
    // "Authorization: Bearer <credential>": the credential is the word after the scheme.
    if (separated && lower.ends_with("authorization") &&
        isScheme(std::string_view(flat.bytes).substr(valueStart, valueEnd - valueStart))) {
      std::size_t k = valueEnd;
      while (isBlank(flat[k])) ++k;
      if (k >= flat.size() || isSpace(flat[k])) continue;
      valueStart = k;
      valueEnd = flat.trimmed(k, flat.wordEnd(k));
      if (valueEnd <= valueStart) continue;
    }
    const std::string_view value(flat.bytes.data() + valueStart, valueEnd - valueStart);
    if (bearer && value.size() < 8) continue;
    if (!separated && !bearer && !looksRandom(value)) continue;
    valueEnd = flat.continued(valueEnd);
    out.push_back({valueStart, valueEnd});
    i = std::max(i, valueEnd);
  }
  return out;
}

std::vector<CharacterRange> prefixedValues(std::string_view text) {
  const Flat flat(text);
  std::vector<CharacterRange> out;
  // How many characters after the prefix make it a key, and whether they
  // must all be capitals and digits (AWS key ids).
  struct Prefix {
    std::string_view text;
    std::size_t rest;
    bool capitals;
  };
  std::vector<Prefix> prefixes;
  for (const auto& row : SensitiveTextDetector::secretPrefixes) prefixes.push_back({row.prefix, 8, false});
  prefixes.push_back({"AKIA", 12, true});
  prefixes.push_back({"ASIA", 12, true});
  prefixes.push_back({"eyJ", 12, false});
  // The length of `prefix` at `at`, an underscore of it also read as a space; 0 when it isn't there.
  auto prefixAt = [&](std::size_t at, std::string_view prefix) -> std::size_t {
    for (std::size_t k = 0; k < prefix.size(); ++k) {
      const char c = flat[at + k];
      if (c != prefix[k] && !(prefix[k] == '_' && k > 0 && c == ' ')) return 0;
    }
    return prefix.size();
  };
  std::size_t i = 0;
  while (i < flat.size()) {
    if (i > 0 && isAlnum(flat[i - 1])) {
      ++i;
      continue;
    }
    std::size_t prefixLength = 0;
    const Prefix* found = nullptr;
    for (const auto& p : prefixes)
      if ((prefixLength = prefixAt(i, p.text)) > 0) {
        found = &p;
        break;
      }
    // Slack's tokens: "xox", a letter, a hyphen.
    if (!found && flat[i] == 'x' && flat[i + 1] == 'o' && flat[i + 2] == 'x' && isLetter(flat[i + 3]) &&
        flat[i + 4] == '-') {
      static constexpr Prefix slack{"xox?-", 8, false};
      found = &slack;
      prefixLength = 5;
    }
    if (!found) {
      ++i;
      continue;
    }
    const std::size_t restStart = i + prefixLength;
    const std::size_t wordEnd = flat.trimmed(restStart, flat.wordEnd(restStart));
    // The word itself must go on as a key does before the pieces after it count.
    bool marked = false;
    for (std::size_t k = restStart; k < wordEnd; ++k) marked |= isDigit(flat[k]) || isUpper(flat[k]);
    const std::size_t end = marked ? flat.continued(wordEnd) : wordEnd;
    std::size_t rest = 0;
    bool capitals = true;
    for (std::size_t k = restStart; k < end; ++k) {
      if (isBlank(flat[k])) continue;
      ++rest;
      capitals &= isDigit(flat[k]) || isUpper(flat[k]);
    }
    if (!marked || rest < found->rest || (found->capitals && !capitals)) {
      ++i;
      continue;
    }
    out.push_back({i, end});
    i = end;
  }
  return out;
}

std::vector<CharacterRange> randomWords(std::string_view text) {
  const Flat flat(text);
  std::vector<CharacterRange> out;
  std::size_t i = 0;
  while (i < flat.size()) {
    if (isSpace(flat[i])) {
      ++i;
      continue;
    }
    const std::size_t end = flat.wordEnd(i);
    // The value of an assignment in the word, without its name.
    std::size_t from = i;
    for (std::size_t k = i; k < end; ++k)
      if (flat[k] == '=' || flat[k] == ':') from = k + 1;
    while (from < end && (isClosing(flat[from]) || flat[from] == '(' || flat[from] == '[')) ++from;
    const std::size_t to = flat.trimmed(from, end);
    int upper = 0, lower = 0, digits = 0;
    bool plain = to > from && to - from >= 20;
    for (std::size_t k = from; k < to && plain; ++k) {
      const char c = flat[k];
      // Paths are long and varied too; a key with slashes is caught by its label or its length.
      plain = (isKeyCharacter(c) && c != '/') || c == '\0';
      upper += isUpper(c);
      lower += c >= 'a' && c <= 'z';
      digits += isDigit(c);
    }
    if (plain && upper >= 3 && lower >= 3 && digits >= 3 &&
        SensitiveTextDetector::entropy(std::string_view(flat.bytes).substr(from, to - from)) >= 3.5)
      out.push_back({from, to});
    i = end;
  }
  return out;
}

std::vector<CharacterRange> cardShapes(std::string_view text) {
  const Flat flat(text);
  std::vector<CharacterRange> out;
  // Digits in groups as cards print them: 4-4-4-4, or 4-6-5.
  auto digitsAt = [&](std::size_t at, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
      if (!isDigit(flat[at + k])) return false;
    return !isDigit(flat[at + count]);
  };
  auto separator = [&](std::size_t at) { return flat[at] == ' ' || flat[at] == '-'; };
  for (std::size_t i = 0; i + 15 < flat.size(); ++i) {
    if (i > 0 && (isDigit(flat[i - 1]) || isLetter(flat[i - 1]))) continue;
    if (!digitsAt(i, 4) || !separator(i + 4)) continue;
    std::size_t end = 0;
    if (digitsAt(i + 5, 4) && separator(i + 9) && digitsAt(i + 10, 4) && separator(i + 14) && digitsAt(i + 15, 4))
      end = i + 19;
    else if (digitsAt(i + 5, 6) && separator(i + 11) && digitsAt(i + 12, 5))
      end = i + 17;
    if (end == 0 || isLetter(flat[end])) continue;
    out.push_back({i, end});
    i = end;
  }
  return out;
}

std::vector<CharacterRange> privateKeyBlocks(std::string_view text) {
  const Flat flat(text);
  const std::string& s = flat.bytes;
  std::vector<CharacterRange> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t begin = s.find("BEGIN", from);
    if (begin == std::string::npos) break;
    const std::size_t lineEnd = std::min(s.find('\n', begin), s.size());
    const std::size_t marker = s.find("PRIVATE KEY", begin);
    if (marker == std::string::npos || marker > lineEnd) {
      from = begin + 5;
      continue;
    }
    // The body starts after the marker's dashes when the block was written
    // on one line, else on the next line.
    std::size_t bodyStart = marker + 11;
    while (bodyStart < lineEnd && s[bodyStart] == '-') ++bodyStart;
    if (bodyStart >= lineEnd || isBlank(s[bodyStart])) bodyStart = std::min(lineEnd + 1, s.size());
    // The end line: "END" before "PRIVATE KEY" on one line (no space
    // stands in the body, so the marker can't be part of it).
    std::size_t bodyEnd = s.size(), endMarker = std::string::npos;
    for (std::size_t at = s.find("PRIVATE KEY", bodyStart); at != std::string::npos;
         at = s.find("PRIVATE KEY", at + 11)) {
      std::size_t lineStart = at;
      while (lineStart > bodyStart && s[lineStart - 1] != '\n') --lineStart;
      const std::size_t word = s.find("END", lineStart);
      if (word == std::string::npos || word > at) continue;
      endMarker = word;
      bodyEnd = lineStart > bodyStart && s[lineStart - 1] == '\n' ? lineStart - 1 : word;
      while (bodyEnd > bodyStart && (s[bodyEnd - 1] == '-' || isBlank(s[bodyEnd - 1]))) --bodyEnd;
      break;
    }
    if (bodyEnd > bodyStart) out.push_back({bodyStart, bodyEnd});
    if (endMarker == std::string::npos) break;
    from = endMarker + 3;
  }
  return out;
}

std::vector<CharacterRange> readAddresses(std::string_view text) {
  // A comma is one byte, so the reading with periods keeps every position.
  std::string periods(text);
  std::replace(periods.begin(), periods.end(), ',', '.');
  const Flat flat(periods);
  auto isNameCharacter = [](char c) {
    return isAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
  };
  std::vector<CharacterRange> out;
  for (CharacterRange range : SensitiveTextDetector::emails(periods)) {
    // The reader splits a word of small monospaced type where two narrow
    // letters stand apart: an address whose name has no period takes in the
    // word before it, one space away, when that word reads as the start of a
    // name (a period inside it, none at its ends).
    std::size_t at = range.lowerBound;
    while (at < range.upperBound && flat[at] != '@') ++at;
    const bool dotted = std::any_of(flat.bytes.begin() + static_cast<std::ptrdiff_t>(range.lowerBound),
                                    flat.bytes.begin() + static_cast<std::ptrdiff_t>(at), [](char c) { return c == '.'; });
    if (!dotted && range.lowerBound >= 2 && flat[range.lowerBound - 1] == ' ') {
      const std::size_t end = range.lowerBound - 1;
      std::size_t start = end;
      while (start > 0 && isNameCharacter(flat[start - 1])) --start;
      bool inner = false;
      for (std::size_t k = start + 1; k + 1 < end; ++k) inner = inner || flat[k] == '.';
      // Not the domain of an address before it.
      const bool domain = start > 0 && flat[start - 1] == '@';
      if (inner && !domain && flat[start] != '.' && flat[end - 1] != '.') range.lowerBound = start;
    }
    out.push_back(range);
  }
  return out;
}

}  // namespace pictrove::SensitiveShapes
