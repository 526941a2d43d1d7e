/*
 * Splits a name at spaces and walks the words backwards to find where its closing date and time
 * start.
 */
#include "Core/History/NameStamp.h"

#include <vector>

namespace pictrove::NameStamp {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isStampWord(std::string_view word) {
  bool digit = false;
  for (char c : word) {
    if (isDigit(c)) digit = true;
    else if (c != '-' && c != '.' && c != '_' && c != ':' && c != 'h') return false;
  }
  // Punctuation alone, such as a lone "-", is no stamp word.
  return digit;
}

// A word between two parts of a stamp, as "at" in "2026-12-24 at 19.38.09".
bool isLinkWord(std::string_view word) {
  if (word.empty() || word.size() > 3) return false;
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

}  // namespace

std::size_t start(std::string_view name) {
  struct Word {
    std::size_t at;
    std::string_view text;
  };
  std::vector<Word> words;
  for (std::size_t i = 0; i < name.size();) {
    if (name[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = name.find(' ', i);
    if (end == std::string_view::npos) end = name.size();
    words.push_back({i, name.substr(i, end - i)});
    i = end;
  }
  std::size_t begin = words.size();
  for (std::size_t k = words.size(); k > 0; --k) {
    const Word& w = words[k - 1];
    if (isStampWord(w.text)) begin = k - 1;
    else if (!(begin < words.size() && isLinkWord(w.text) && k >= 2 && isStampWord(words[k - 2].text))) break;
  }
  if (begin == 0 || begin == words.size()) return std::string_view::npos;
  return words[begin].at;
}

}  // namespace pictrove::NameStamp
