#pragma once
// Text folded into the words a capture search matches: case, diacritics and
// width folded, and every character that is neither a letter nor a number
// a space. ASCII folds byte by byte, text beyond it through the Unicode
// rules, run by run.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/AI/MarkedRuns.h"
#include "Core/Base/AsciiRuns.h"

namespace pictrove::WordFolding {

// What folding keeps between texts: the foldings of runs of text beyond
// ASCII met so far (accented words repeat a lot) and the scratch of the
// ASCII runs.
struct Scratch {
  std::unordered_map<std::string, std::string> runs;
  std::string lowered;
  std::vector<std::uint64_t> marks;
};

// The versions of ICU and of its Unicode data, which the folding follows:
// words folded under others are folded again.
std::array<char, 8> unicodeStamp();

// The full folding of text with characters beyond ASCII: its words joined
// by single spaces.
std::string throughIcu(std::string_view text);

// Writes ASCII `text` lowered to `out` and sets a bit in `marks` for each
// letter or number.
void lowerMarking(std::string_view text, char* out, std::uint64_t* marks);

inline bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Hands the folded words of `text` to `sink`: runs of lowered ASCII with
// their letters and numbers marked (`lowered`), and single words (`word`). ASCII folds byte
// by byte. Text beyond ASCII folds in runs that end only after an ASCII
// white-space byte that an ASCII byte follows: no folding, composition or
// character reaches across such a place, so each run folds on its own.

template <typename Sink>
void fold(std::string_view text, Scratch* scratch, Sink&& sink) {
  Scratch once;
  Scratch& kept = scratch != nullptr ? *scratch : once;
  std::string& lowered = kept.lowered;
  std::vector<std::uint64_t>& marks = kept.marks;
  auto* foldings = scratch != nullptr ? &scratch->runs : nullptr;
  auto ascii = [&](std::size_t begin, std::size_t end) {
    // Lowered in one pass that also marks the letters and numbers; the words
    // are the runs of marks.
    const std::size_t length = end - begin;
    lowered.resize(length);
    // A short run, as a query is, is marked without taking memory.
    std::uint64_t few[4] = {};
    std::uint64_t* bits = few;
    if (length / 64 + 1 > std::size(few)) {
      marks.assign(length / 64 + 1, 0);
      bits = marks.data();
    }
    lowerMarking(text.substr(begin, length), lowered.data(), bits);
    sink.lowered(std::string_view(lowered), bits);
  };
  auto folded = [&](std::string_view run) {
    std::string once;
    const std::string* words = &once;
    if (foldings == nullptr) {
      once = throughIcu(run);
    } else {
      auto [found, added] = foldings->try_emplace(std::string(run));
      if (added) found->second = throughIcu(run);
      words = &found->second;
    }
    const std::string_view all = *words;
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find(' ', start);
      if (end == std::string_view::npos) end = all.size();
      if (end > start) sink.word(all.substr(start, end - start));
      start = end + 1;
    }
  };
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t beyond = AsciiRuns::nextBeyond(text, begin);
    if (beyond == text.size()) {
      ascii(begin, beyond);
      break;
    }
    // The run holding it starts after the last white space before it that
    // an ASCII byte follows, and ends after the first white space after it
    // that an ASCII byte (or the end) follows.
    std::size_t start = beyond;
    while (start > begin && !isAsciiWhiteSpace(text[start - 1])) --start;
    if (start == beyond && start > begin) {
      // White space right before it: that place is no cut.
      --start;
      while (start > begin && !isAsciiWhiteSpace(text[start - 1])) --start;
    }
    ascii(begin, start);
    std::size_t end = beyond;
    while (end < text.size() &&
           !(isAsciiWhiteSpace(text[end]) &&
             (end + 1 == text.size() || static_cast<unsigned char>(text[end + 1]) < 0x80)))
      ++end;
    end = std::min(end + 1, text.size());
    folded(text.substr(start, end - start));
    begin = end;
  }
}

// Calls `visit` with each folded word of `text`, in order.
template <typename Visit>
void eachWord(std::string_view text, Scratch* scratch, Visit&& visit) {
  struct Sink {
    Visit& visit;
    void word(std::string_view word) { visit(word); }
    void lowered(std::string_view run, const std::uint64_t* marks) {
      MarkedRuns::forEach(marks, run.size(), [&](std::size_t begin, std::size_t end) {
        visit(run.substr(begin, end - begin));
      });
    }
  } sink{visit};
  fold(text, scratch, sink);
}

}  // namespace pictrove::WordFolding
