#include "Core/AI/SensitiveShapes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "Core/AI/SensitiveTextDetector.h"
#include "Core/AI/TextCharacters.h"

namespace pictrove::SensitiveShapes {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool isKeyCharacter(char c) { return isAlnum(c) || c == '_' || c == '-' || c == '+' || c == '/' || c == '='; }
bool isLabelCharacter(char c) { return isAlnum(c) || c == '_' || c == '-' || c == '.'; }
bool isSchemeCharacter(char c) { return isAlnum(c) || c == '+' || c == '-' || c == '.'; }
bool isJoiner(char c) { return c == '-' || c == '_'; }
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

// Whether `word` begins as a published key, an AWS key id or a JSON web token does.
bool startsKey(std::string_view word) {
  for (const auto& row : SensitiveTextDetector::secretPrefixes)
    if (word.starts_with(row.prefix)) return true;
  for (std::string_view prefix : SensitiveTextDetector::awsPrefixes)
    if (word.starts_with(prefix)) return true;
  return word.starts_with("eyJ") || (word.starts_with("xox") && word.size() > 4 && word[4] == '-');
}

constexpr std::uint32_t unknown = std::numeric_limits<std::uint32_t>::max();

// One byte per character; a character beyond ASCII is '\0', which is no
// space, so it stays inside the word it stands in. What the finders ask of
// a stretch (where its word ends, how many capitals it holds) is counted
// once for the whole text, so each question costs the same however long
// the text: a text of repeated prefixes is read once, not once per prefix.
class Flat {
 public:
  explicit Flat(std::string_view text) : bytes(TextCharacters(text).flat()) {
    const std::size_t n = bytes.size();
    wordEnds_.assign(n + 1, 0);
    wordEnds_[n] = static_cast<std::uint32_t>(n);
    for (std::size_t i = n; i-- > 0;)
      wordEnds_[i] = isSpace(bytes[i]) ? static_cast<std::uint32_t>(i) : wordEnds_[i + 1];
    solid_.assign(n + 1, 0);
    marks_.assign(n + 1, 0);
    blanks_.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const char c = bytes[i];
      solid_[i + 1] = isClosing(c) ? solid_[i] : static_cast<std::uint32_t>(i + 1);
      marks_[i + 1] = marks_[i] + (isDigit(c) || isUpper(c));
      blanks_[i + 1] = blanks_[i] + isBlank(c);
    }
    continued_.assign(n + 1, unknown);
  }

  std::string bytes;
  std::size_t size() const { return bytes.size(); }
  char operator[](std::size_t i) const { return i < bytes.size() ? bytes[i] : '\0'; }
  std::string_view view(std::size_t from, std::size_t to) const {
    return std::string_view(bytes).substr(from, to > from ? to - from : 0);
  }

  std::size_t wordEnd(std::size_t from) const { return from >= size() ? size() : wordEnds_[from]; }
  // The end of a value that runs from `from` to `end`, closing punctuation dropped.
  std::size_t trimmed(std::size_t from, std::size_t end) const { return std::max<std::size_t>(from, solid_[end]); }
  // Digits and capitals, and blanks, in [from, to).
  std::size_t marks(std::size_t from, std::size_t to) const { return to > from ? marks_[to] - marks_[from] : 0; }
  std::size_t blanks(std::size_t from, std::size_t to) const { return to > from ? blanks_[to] - blanks_[from] : 0; }
  std::size_t lineEnd(std::size_t from) const {
    while (from < size() && bytes[from] != '\n') ++from;
    return from;
  }
  bool startsLine(std::size_t at) const {
    while (at > 0 && isBlank(bytes[at - 1])) --at;
    return at == 0 || bytes[at - 1] == '\n';
  }

  // Past the pieces after `end` that read as more of the same key: one
  // blank apart, or on the next line when the key filled its line and
  // wrapped. A piece counts when it reads as part of a key, or when a
  // hyphen or underscore joins it to the value (the reader set one apart).
  std::size_t continued(std::size_t end) const {
    if (end > size() || end == 0) return end;
    if (continued_[end] != unknown) return continued_[end];
    std::size_t out = end;
    for (int pieces = 0; pieces < 6 && out + 1 < size(); ++pieces) {
      // A period the trimming left out, when more of the key follows it (a
      // token's dots, read with a space after one).
      std::size_t gap = out;
      if ((bytes[gap] == '.' || bytes[gap] == ',') && gap + 2 < size() && isBlank(bytes[gap + 1])) ++gap;
      const bool wrapped = gap == out && bytes[out] == '\n';
      if (!isBlank(bytes[gap]) && !wrapped) break;
      std::size_t from = gap + 1;
      bool lone = false;
      // A lone hyphen or underscore the reader set apart from its key.
      if (!wrapped && isJoiner(bytes[from]) && from + 2 < size() && isBlank(bytes[from + 1])) {
        from += 2;
        lone = true;
      }
      if (from >= size() || isSpace(bytes[from])) break;
      const std::size_t word = wordEnd(from), next = trimmed(from, word);
      if (next == from) break;
      const std::string_view piece = view(from, next);
      bool joined;
      if (wrapped) {
        // The rest of a key that wrapped: a long run of key characters alone
        // on the next line, no longer than the line it wrapped from, and
        // not a key of its own.
        std::size_t lineStart = out;
        while (lineStart > 0 && bytes[lineStart - 1] != '\n') --lineStart;
        // An assignment ("api_key=...") is a line of its own.
        const std::size_t equals = piece.find('=');
        const bool assignment = equals != std::string_view::npos && piece.find_first_not_of('=', equals) != std::string_view::npos;
        joined = piece.size() >= 16 && isKeyPiece(piece) && marks(from, next) >= 2 && next == word &&
                 (word >= size() || bytes[word] == '\n') && out - lineStart >= piece.size() &&
                 !startsKey(piece) && !assignment;
      } else {
        const bool hyphened = isJoiner(bytes[from]) && piece.size() >= 4;
        joined = gap > out ? piece.size() >= 8 && isKeyPiece(piece)
                           : lone ? isKeyPiece(piece) : isJoiner(bytes[out - 1]) || hyphened || isKeyPiece(piece);
      }
      if (!joined) break;
      out = next;
      if (next < word) break;  // punctuation ends the key
    }
    continued_[end] = static_cast<std::uint32_t>(out);
    return out;
  }

 private:
  std::vector<std::uint32_t> wordEnds_, solid_, marks_, blanks_;
  mutable std::vector<std::uint32_t> continued_;
};

// Calls `word(start, end)` for each run of characters between white space.
template <typename Word>
void forEachWord(const Flat& flat, Word&& word) {
  for (std::size_t i = 0; i < flat.size();) {
    if (isSpace(flat[i])) {
      ++i;
      continue;
    }
    const std::size_t end = flat.wordEnd(i);
    word(i, end);
    i = end;
  }
}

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

// The words of a name: "DB_PASSWORD", "db.password", "dbPassword" are each
// "db" and "password".
std::vector<std::string> nameWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool split = c == '_' || c == '-' || c == '.';
    if (split || (isUpper(c) && i > 0 && isLower(name[i - 1]))) {
      if (!word.empty()) words.push_back(lowered(word));
      word.clear();
      if (split) continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(lowered(word));
  return words;
}

// Names whose value is a credential, by how they end ("DB_PASSWORD",
// "clientSecret", "accesstoken").
constexpr std::array<std::string_view, 12> secretEndings{
    "password", "passwd",    "passphrase", "secret",     "token",       "apikey",
    "secretkey", "accesskey", "privatekey", "credential", "credentials", "authorization"};
// Words that say so only after another word of the name ("API_KEY",
// "DB_PASS", "MYSQL_PWD"), or, for "key", after one of `keyQualifiers`
// as a word before it ("API key:").
constexpr std::array<std::string_view, 3> trailingWords{"key", "pass", "pwd"};
constexpr std::array<std::string_view, 4> keyQualifiers{"api", "secret", "access", "private"};
// The schemes an Authorization header names before its credential.
constexpr std::array<std::string_view, 4> schemes{"bearer", "basic", "token", "bot"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

enum class Label { none, secret, mentions };

// What a name says of its value: a secret, or (a name with a secret word
// inside, "SECRET_KEY_BASE", "TOKEN_TTL") perhaps one.
Label labelOf(std::string_view name, std::string_view before) {
  const std::string lower = lowered(name);
  if (std::any_of(secretEndings.begin(), secretEndings.end(), [&](auto e) { return lower.ends_with(e); }))
    return Label::secret;
  const std::vector<std::string> words = nameWords(name);
  if (words.empty()) return Label::none;
  if (among(trailingWords, words.back()) && words.size() > 1) return Label::secret;
  if (words.size() == 1 && words.back() == "key") {
    // "API key:", "aws_secret_access key =" (an underscore read as a space).
    const std::vector<std::string> qualifier = nameWords(before);
    if (!qualifier.empty() && among(keyQualifiers, qualifier.back())) return Label::secret;
  }
  // "key=", "pwd:" alone: a value that looks like a key.
  if (words.size() == 1 && among(trailingWords, words.back())) return Label::mentions;
  const bool inside = std::any_of(words.begin(), words.end(), [](const std::string& w) {
    return among(secretEndings, w) || among(trailingWords, w);
  });
  return inside && words.size() > 1 ? Label::mentions : Label::none;
}

bool isScheme(std::string_view word) { return among(schemes, lowered(word)); }

// A value of a name that only mentions a secret word: one that looks like a key.
bool looksLikeKey(std::string_view value) {
  if (value.size() < 12 || !isKeyPiece(value)) return false;
  return std::any_of(value.begin(), value.end(), isDigit) && std::any_of(value.begin(), value.end(), isLetter);
}

std::vector<CharacterRange> labelledValues(const Flat& flat) {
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
    // "DB_PASSWORD-Tr0ub4dor": an "=" the reader took for a hyphen, after a
    // name that ends as a secret's does.
    bool dashed = false;
    for (std::size_t dash = start + 1; dash + 1 < labelEnd && !dashed; ++dash) {
      if (flat[dash] != '-') continue;
      const std::string tail = lowered(flat.view(dash > start + 12 ? dash - 12 : start, dash));
      if (std::any_of(secretEndings.begin(), secretEndings.end(), [&](auto e) { return tail.ends_with(e); })) {
        labelEnd = dash;
        dashed = true;
      }
    }
    const std::string_view name = flat.view(start, labelEnd);
    const std::string_view before = flat.view(previousWordStart, previousWordEnd);
    const std::size_t beforeStart = previousWordStart;
    previousWordStart = start, previousWordEnd = labelEnd;
    i = end;
    const bool bearer = lowered(name) == "bearer";
    // "OPENAI _KEY": a name the reader split before an underscore is one name.
    const bool split = (name.starts_with('_') || name.starts_with('-')) && beforeStart + before.size() + 1 == start;
    const std::string whole = split ? std::string(before) + std::string(name) : std::string(name);
    const Label label = bearer ? Label::secret : labelOf(whole, split ? std::string_view() : before);
    if (label == Label::none) continue;

    // The separator: ":" or "=" (also ":=" and "=>"), after a closing quote of a quoted key.
    std::size_t j = labelEnd;
    if (isQuote(flat[j])) ++j;
    while (isBlank(flat[j])) ++j;
    bool separated = false, assigned = false;
    if (!bearer && (flat[j] == ':' || flat[j] == '=' || dashed)) {
      separated = true;
      assigned = flat[j] == '=' || dashed;
      ++j;
      if (flat[j] == '=' || flat[j] == '>') ++j;
      while (isBlank(flat[j])) ++j;
    } else if (j == labelEnd) {
      continue;  // a label run straight into something else
    }
    if (j >= flat.size() || isSpace(flat[j])) continue;

    std::size_t valueStart = j, valueEnd;
    bool quoted = false;
    if (isQuote(flat[j])) {
      const char quote = flat[j];
      valueStart = ++j;
      while (j < flat.size() && flat[j] != quote && flat[j] != '\n') ++j;
      valueEnd = j;
      quoted = true;
    } else {
      valueEnd = flat.trimmed(valueStart, flat.wordEnd(valueStart));
      // A query string or a connection string goes on with its next name.
      for (std::size_t k = valueStart; k < valueEnd; ++k)
        if ((flat[k] == '&' || flat[k] == ';') && isLabelCharacter(flat[k + 1])) {
          valueEnd = k;
          break;
        }
    }
    if (valueEnd <= valueStart) continue;
    // "Authorization: Bearer <credential>": the credential is the word after the scheme.
    if (separated && lowered(name).ends_with("authorization") && isScheme(flat.view(valueStart, valueEnd))) {
      std::size_t k = valueEnd;
      while (isBlank(flat[k])) ++k;
      if (k >= flat.size() || isSpace(flat[k])) continue;
      valueStart = k;
      valueEnd = flat.trimmed(k, flat.wordEnd(k));
      if (valueEnd <= valueStart) continue;
    }
    const std::string_view value = flat.view(valueStart, valueEnd);
    if (bearer && value.size() < 8) continue;
    if (!separated && !bearer && !looksRandom(value)) continue;
    if (label == Label::mentions && !looksLikeKey(value)) continue;
    if (dashed && !isKeyPiece(value)) continue;  // "password-reset"
    // A ".env" line, NAME=value on a line of its own (or after "export"):
    // the value is the rest of the line, however the reader split it.
    const bool exported = before == "export" && flat.startsLine(beforeStart);
    if (!quoted && assigned && label == Label::secret && (flat.startsLine(start) || exported)) {
      std::size_t lineEnd = flat.lineEnd(valueStart);
      while (lineEnd > valueEnd && isSpace(flat[lineEnd - 1])) --lineEnd;
      valueEnd = std::max(valueEnd, lineEnd);
    }
    if (!quoted) valueEnd = flat.continued(valueEnd);
    out.push_back({valueStart, valueEnd});
    i = std::max(i, valueEnd);
  }
  return out;
}

std::vector<CharacterRange> urlCredentials(const Flat& flat) {
  std::vector<CharacterRange> out;
  auto ends = [](char c) { return isSpace(c) || c == '/' || c == '#'; };
  auto mixed = [](std::string_view word) {
    return std::any_of(word.begin(), word.end(), isLetter) && std::any_of(word.begin(), word.end(), isDigit);
  };
  for (std::size_t k = 1; k + 2 < flat.size(); ++k) {
    // "//", or "/ /" as the reader may set it.
    if (flat[k] != '/' || flat[k - 1] == '/') continue;
    const std::size_t from = flat[k + 1] == '/' ? k + 2 : isBlank(flat[k + 1]) && flat[k + 2] == '/' ? k + 3 : 0;
    if (from == 0 || (!isAlnum(flat[from]) && flat[from] != ':')) continue;
    // The scheme's colon, or what the reader made of it ("postgres?//",
    // "mysql +//", "postgres //"), and the scheme before it.
    std::size_t scheme = k;
    int blanks = 0;
    for (int marks = 0; marks < 4 && scheme > 0; ++marks) {
      const char c = flat[scheme - 1];
      if (isBlank(c) && blanks < 2 && !isBlank(flat[scheme])) ++blanks;
      else if (c != ':' && c != '?' && c != ';' && c != '+') break;
      --scheme;
    }
    const std::size_t schemeEnd = scheme;
    while (scheme > 0 && isSchemeCharacter(flat[scheme - 1])) --scheme;
    if (schemeEnd - scheme < 2 || !isLetter(flat[scheme])) continue;
    // The authority up to its path: the last "@" in it ends the user and
    // password. A blank beside the colon ("root :pw", "app: pw") is the
    // reader's, and the authority goes on over it.
    std::size_t j = from, at = std::string::npos, colon = std::string::npos, odd = std::string::npos;
    for (; j < flat.size(); ++j) {
      if (isBlank(flat[j]) && colon == std::string::npos && at == std::string::npos && flat[j + 1] == ':') continue;
      if (isBlank(flat[j]) && colon + 1 == j && at == std::string::npos && !isSpace(flat[j + 1])) continue;
      // A slash the reader made of a password's letter: its "@" comes before the next space or slash.
      if (flat[j] == '/' && colon != std::string::npos && at == std::string::npos) {
        std::size_t q = j + 1;
        while (q < flat.size() && !isSpace(flat[q]) && flat[q] != '/' && flat[q] != '@') ++q;
        if (flat[q] == '@' && q - j <= 64) continue;
      }
      if (ends(flat[j])) break;
      if (flat[j] == '@') at = j;
      else if (flat[j] == ':' && colon == std::string::npos) colon = j;
      else if (flat[j] == '\0' && colon != std::string::npos) odd = j;
    }
    // After a colon, what is no port: a password, however it was read.
    const bool password = colon != std::string::npos && colon + 1 < j && !isDigit(flat[colon + 1]) &&
                          !(isBlank(flat[colon + 1]) && isDigit(flat[colon + 2]));
    std::size_t end = at;
    if (at == std::string::npos && password && odd != std::string::npos &&
        flat.view(odd, j).find('.') != std::string_view::npos) {
      end = odd;  // an "@" read as a letter beyond ASCII
    } else if (at == std::string::npos && password && isBlank(flat[j])) {
      // A password the reader split: its "@" a piece or two on.
      std::size_t p = j;
      for (int pieces = 0; pieces < 2 && end == std::string::npos && isBlank(flat[p]); ++pieces) {
        std::size_t q = p + 1;
        for (; q < flat.size() && !ends(flat[q]); ++q)
          if (flat[q] == '@') end = q;
        if (end == std::string::npos && !isKeyPiece(flat.view(p + 1, flat.trimmed(p + 1, q)))) break;
        p = q;
      }
    }
    // A password whose "@" the reader took for a letter: the authority,
    // all of it, when what follows the colon reads as a key.
    if (end == std::string::npos && password) {
      std::string_view rest = flat.view(colon + 1, flat.trimmed(colon + 1, j));
      while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
      if (isKeyPiece(rest.substr(0, rest.find(':')))) end = j;
    }
    if (end == std::string::npos || end <= from) continue;
    const std::string_view user = flat.view(from, end);
    // Without a colon, a user name (or a password whose colon the reader
    // lost) is hidden when it reads as one: letters and digits, or a token.
    if ((colon == std::string::npos || colon > end) && !(user.size() >= 8 && mixed(user)) && !looksRandom(user))
      continue;
    out.push_back({from, end});
    k = end;
  }
  return out;
}

std::vector<CharacterRange> prefixedValues(const Flat& flat) {
  std::vector<CharacterRange> out;
  // How many characters after the prefix make it a key, and whether they
  // must all be capitals and digits (AWS key ids).
  struct Prefix {
    std::string_view text;
    std::size_t rest;
    bool capitals;
  };
  static const std::vector<Prefix> prefixes = [] {
    std::vector<Prefix> list;
    for (const auto& row : SensitiveTextDetector::secretPrefixes) list.push_back({row.prefix, 8, false});
    list.push_back({"AKIA", 12, true});
    list.push_back({"ASIA", 12, true});
    list.push_back({"eyJ", 12, false});
    return list;
  }();
  // Where the rest after `prefix` at `at` starts; 0 when it isn't there. An
  // underscore of it may be read as a space, and blanks may stand around
  // its closing hyphen or underscore ("xoxp - 123").
  auto prefixAt = [&](std::size_t at, std::string_view prefix) -> std::size_t {
    std::size_t j = at;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
      const char want = prefix[k];
      if (k > 0 && k + 1 == prefix.size() && isJoiner(want)) {
        std::size_t b = j;
        while (b < j + 2 && isBlank(flat[b])) ++b;
        if (flat[b] == want) {
          const bool spaced = b > j;
          j = b + 1;
          // "xoxp - 123": the blank after it too, when one stood before it.
          if (spaced && isBlank(flat[j])) ++j;
          continue;
        }
      }
      const char c = flat[j];
      // Past its first two characters, a long prefix's letters in either
      // case ("sk Live 51H8..."): the reader takes a small letter for a
      // capital where a word seems to start.
      const bool cased = k >= 2 && prefix.size() >= 6 && isLetter(want) && isLetter(c) && (c | 0x20) == (want | 0x20);
      if (c != want && !cased && !(want == '_' && k > 0 && c == ' ')) return 0;
      ++j;
    }
    return j;
  };
  std::size_t i = 0;
  while (i < flat.size()) {
    if (i > 0 && isAlnum(flat[i - 1])) {
      ++i;
      continue;
    }
    std::size_t restStart = 0;
    const Prefix* found = nullptr;
    for (const auto& p : prefixes)
      if ((restStart = prefixAt(i, p.text)) > 0) {
        found = &p;
        break;
      }
    // Slack's tokens: "xox", a letter, a hyphen.
    if (!found && flat[i] == 'x' && flat[i + 1] == 'o' && flat[i + 2] == 'x' && isLetter(flat[i + 3])) {
      static constexpr Prefix slack{"xox?-", 8, false};
      std::size_t b = i + 4;
      while (b < i + 6 && isBlank(flat[b])) ++b;
      if (flat[b] == '-') {
        found = &slack;
        restStart = b + 1 + (b > i + 4 && isBlank(flat[b + 1]));
      }
    }
    if (!found) {
      ++i;
      continue;
    }
    const std::size_t word = flat.trimmed(restStart, flat.wordEnd(restStart));
    // The word itself must go on as a key does before the pieces after it
    // count, unless a hyphen joins it to them ("sk-proj -4f9K...").
    const bool marked = flat.marks(restStart, word) > 0;
    const bool open = (word == restStart ? isJoiner(flat[restStart - 1]) : isJoiner(flat[word - 1])) ||
                      (isBlank(flat[word]) && isJoiner(flat[word + 1]));
    const std::size_t end = marked || open ? flat.continued(std::max(word, restStart)) : word;
    const std::size_t rest = end - restStart - flat.blanks(restStart, end);
    const std::size_t marks = flat.marks(restStart, end);
    if (marks == 0 || rest < found->rest || (found->capitals && marks != rest)) {
      ++i;
      continue;
    }
    out.push_back({i, end});
    i = end;
  }
  return out;
}

std::vector<CharacterRange> randomWords(const Flat& flat) {
  std::vector<CharacterRange> out;
  forEachWord(flat, [&](std::size_t i, std::size_t end) {
    // The value of an assignment in the word, without its name (or what
    // follows a stray "@" the reader put in a key).
    std::size_t from = i;
    for (std::size_t k = i; k < end; ++k)
      if (flat[k] == '=' || flat[k] == ':' || flat[k] == '@') from = k + 1;
    while (from < end && (isClosing(flat[from]) || flat[from] == '(' || flat[from] == '[')) ++from;
    const std::size_t to = flat.trimmed(from, end);
    int upper = 0, lower = 0, digits = 0;
    bool plain = to > from && to - from >= 20;
    for (std::size_t k = from; k < to && plain; ++k) {
      const char c = flat[k];
      // Paths are long and varied too; a key with slashes is caught by its label or its length.
      plain = (isKeyCharacter(c) && c != '/') || c == '\0';
      upper += isUpper(c);
      lower += isLower(c);
      digits += isDigit(c);
    }
    // The rest of it, where the reader split it ("AlzaSyB3kLmQ8vTwZr3NbY6pHs
    // 1dJcXw9fT2a": a misread prefix, and a space in the key).
    if (plain && upper >= 3 && lower >= 3 && digits >= 3 && SensitiveTextDetector::entropy(flat.view(from, to)) >= 3.5)
      out.push_back({from, to == end ? flat.continued(to) : to});
  });
  return out;
}

std::vector<CharacterRange> cardShapes(const Flat& flat) {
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
    if (end == 0) {
      // Four or five groups of three to five digits, 13 to 19 in all: a
      // card whose digits the reader misread or ran together.
      std::size_t at = i, digits = 0, groups = 0;
      while (groups < 5) {
        std::size_t run = 0;
        while (isDigit(flat[at + run])) ++run;
        if (run < 3 || run > 5) break;
        digits += run, ++groups, at += run;
        if (groups >= 4 && digits >= 13 && digits <= 19) end = at;
        if (!separator(at) || !isDigit(flat[at + 1])) break;
        ++at;
      }
    }
    if (end == 0 || isLetter(flat[end])) continue;
    out.push_back({i, end});
    i = end;
  }
  return out;
}

std::vector<CharacterRange> privateKeyBlocks(const Flat& flat) {
  const std::string_view s = flat.bytes;
  std::vector<CharacterRange> out;
  constexpr std::string_view marker = "PRIVATE KEY";
  // Where "END" comes before "PRIVATE KEY" on the line [from, to): the "END".
  auto endLine = [&](std::size_t from, std::size_t to) -> std::size_t {
    const std::string_view line = s.substr(from, to - from);
    const std::size_t word = line.find("END");
    if (word == std::string_view::npos || line.find(marker, word + 3) == std::string_view::npos)
      return std::string_view::npos;
    return from + word;
  };
  std::size_t lineStart = 0;
  while (lineStart < s.size()) {
    std::size_t lineEnd = std::min(s.find('\n', lineStart), s.size());
    const std::string_view line = s.substr(lineStart, lineEnd - lineStart);
    const std::size_t begin = line.find("BEGIN");
    const std::size_t at = begin == std::string_view::npos ? begin : line.find(marker, begin + 5);
    if (at == std::string_view::npos) {
      lineStart = lineEnd + 1;
      continue;
    }
    // The body starts after the marker's dashes when the block was written
    // on one line, else on the next line.
    std::size_t bodyStart = lineStart + at + marker.size();
    while (bodyStart < lineEnd && s[bodyStart] == '-') ++bodyStart;
    std::size_t bodyEnd = s.size(), next = s.size();
    if (bodyStart < lineEnd && !isBlank(s[bodyStart])) {
      // One line: the end marker, when there is one, is on it too.
      if (std::size_t word = endLine(bodyStart, lineEnd); word != std::string_view::npos) {
        bodyEnd = word;
        next = lineEnd + 1;
      }
    } else {
      bodyStart = std::min(lineEnd + 1, s.size());
    }
    if (bodyEnd == s.size()) {
      // The end line: "END" before "PRIVATE KEY" on a line of its own.
      for (std::size_t from = bodyStart; from < s.size();) {
        const std::size_t to = std::min(s.find('\n', from), s.size());
        if (endLine(from, to) != std::string_view::npos) {
          bodyEnd = from > bodyStart ? from - 1 : from;
          next = to + 1;
          break;
        }
        from = to + 1;
      }
    }
    while (bodyEnd > bodyStart && (s[bodyEnd - 1] == '-' || isBlank(s[bodyEnd - 1]))) --bodyEnd;
    if (bodyEnd > bodyStart) out.push_back({bodyStart, bodyEnd});
    lineStart = next;
  }
  return out;
}

}  // namespace

// Addresses whose "@" the reader took for a "G", a "Q", an "&" or a letter
// beyond ASCII ("maria.kellerGexample.com"): a name with a period in it,
// then a domain of small letters with a period and two letters or more.
std::vector<CharacterRange> misreadAddresses(const Flat& flat) {
  auto isName = [](char c) { return isAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-'; };
  auto isDomain = [](char c) { return isLower(c) || isDigit(c) || c == '.' || c == '-'; };
  std::vector<CharacterRange> out;
  forEachWord(flat, [&](std::size_t i, std::size_t word) {
    const std::size_t end = flat.trimmed(i, word);
    // What stands for the "@" is the last character that can't be in a
    // domain: everything after it must be.
    std::size_t at = end;
    while (at > i && isDomain(flat[at - 1])) --at;
    if (at <= i + 2 || at + 4 > end) return;
    --at;
    const char c = flat[at];
    const std::string_view name = flat.view(i, at), domain = flat.view(at + 1, end);
    const std::size_t dot = domain.rfind('.');
    if ((c == 'G' || c == 'Q' || c == '&' || c == '\0') && std::all_of(name.begin(), name.end(), isName) &&
        name.find('.') != std::string_view::npos && name.back() != '.' && !domain.empty() && isLower(domain.front()) &&
        dot != std::string_view::npos && dot >= 1 && domain.size() - dot - 1 >= 2 &&
        std::all_of(domain.begin() + static_cast<std::ptrdiff_t>(dot) + 1, domain.end(), isLetter))
      out.push_back({i, end});
  });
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
    const bool dotted = flat.view(range.lowerBound, at).find('.') != std::string_view::npos;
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
  const std::vector<CharacterRange> misread = misreadAddresses(flat);
  out.insert(out.end(), misread.begin(), misread.end());
  return out;
}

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

std::vector<CharacterRange> labelledValues(std::string_view text) { return labelledValues(Flat(text)); }
std::vector<CharacterRange> urlCredentials(std::string_view text) { return urlCredentials(Flat(text)); }
std::vector<CharacterRange> prefixedValues(std::string_view text) { return prefixedValues(Flat(text)); }
std::vector<CharacterRange> randomWords(std::string_view text) { return randomWords(Flat(text)); }
std::vector<CharacterRange> cardShapes(std::string_view text) { return cardShapes(Flat(text)); }
std::vector<CharacterRange> privateKeyBlocks(std::string_view text) { return privateKeyBlocks(Flat(text)); }

Found all(std::string_view text) {
  using Kind = SensitiveMatch::Kind;
  const Flat flat(text);
  Found found;
  found.credentials = urlCredentials(flat);
  std::vector<SensitiveMatch>& out = found.matches;
  auto add = [&](Kind kind, const std::vector<CharacterRange>& ranges) {
    for (auto r : ranges) out.push_back({kind, r});
  };
  add(Kind::email, readAddresses(text));
  add(Kind::secret, found.credentials);
  add(Kind::secret, prefixedValues(flat));
  add(Kind::secret, labelledValues(flat));
  add(Kind::secret, privateKeyBlocks(flat));
  add(Kind::secret, randomWords(flat));
  add(Kind::cardNumber, cardShapes(flat));
  return found;
}

}  // namespace pictrove::SensitiveShapes
