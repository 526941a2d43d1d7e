/*
 * Turns timed phrases into caption cues. Phrases with finite times are sorted by start and split
 * into words with estimated times, and the words gather in a pending list until the next one would
 * break a limit on length, duration or silence, or the last one ended a sentence. Each flush wraps
 * the pending words into one or two lines. A final pass trims overlaps, so it has to wait until
 * all cues exist.
 */
#include "Core/AI/CaptionBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Core/Base/Unicode.h"
#include "Core/Base/Words.h"

namespace pictrove::CaptionBuilder {

namespace {

struct Word {
  std::string text;
  std::size_t length = 0;  // characters
  double start = 0;
  double end = 0;
};

// The item's time shared among its words in proportion to their lengths.
std::vector<Word> splitIntoWords(const TimedText& item) {
  std::vector<Word> words;
  for (std::string& text : Words::split(item.text)) {
    std::size_t length = Unicode::graphemeCount(text);
    words.push_back({std::move(text), length, 0, 0});
  }
  if (words.size() == 1) {
    words[0].start = item.start;
    words[0].end = std::max(item.start, item.end);
    return words;
  }
  double total = 0;
  for (const Word& word : words) total += static_cast<double>(word.length);
  double cursor = item.start;
  for (Word& word : words) {
    // "hi there" from 0 to 7 seconds has lengths 2 and 5, so the words take 0 to 2 and 2 to 7.
    double end = cursor + static_cast<double>(word.length) * (item.end - item.start) / total;
    word.start = cursor;
    word.end = std::max(cursor, end);
    cursor = end;
  }
  return words;
}

// One line, or the two-line split whose longer line is shortest.
std::vector<std::string> wrap(const std::vector<std::string>& texts) {
  std::string whole = Words::joined(texts);
  if (texts.size() == 1 || Unicode::graphemeCount(whole) <= lineLength) return {whole};
  std::size_t bestScore = 0, bestSplit = 0;
  for (std::size_t k = 1; k < texts.size(); ++k) {
    std::size_t first = Unicode::graphemeCount(Words::joined({texts.begin(), texts.begin() + static_cast<long>(k)}));
    std::size_t second = Unicode::graphemeCount(Words::joined({texts.begin() + static_cast<long>(k), texts.end()}));
    std::size_t score = std::max(first, second) + (first <= lineLength && second <= lineLength ? 0 : 1000);
    // A bestSplit of 0 means none is chosen yet, as k starts at 1. On a tie the earlier split
    // stays. Lines of 10 and 40 characters score 40, while 25 and 25 score 25 and win.
    if (bestSplit == 0 || score < bestScore) {
      bestScore = score;
      bestSplit = k;
    }
  }
  return {Words::joined({texts.begin(), texts.begin() + static_cast<long>(bestSplit)}),
          Words::joined({texts.begin() + static_cast<long>(bestSplit), texts.end()})};
}

bool endsSentence(std::string_view text) {
  auto characters = Unicode::graphemes(text);
  if (characters.empty()) return false;
  std::string_view last = characters.back();
  return last == "." || last == "?" || last == "!";
}

}  // namespace

std::vector<CaptionCue> cues(const std::vector<TimedText>& from) {
  // Times should always be finite; a stray NaN would break the ordering.
  std::vector<TimedText> items;
  for (const TimedText& item : from)
    if (std::isfinite(item.start) && std::isfinite(item.end)) items.push_back(item);
  std::ranges::stable_sort(items, {}, &TimedText::start);

  std::vector<CaptionCue> out;
  std::vector<Word> pending;
  std::string pendingText;  // the pending words joined with spaces
  auto flush = [&] {
    if (pending.empty()) return;
    std::vector<std::string> texts;
    for (const Word& word : pending) texts.push_back(word.text);
    // Words of a phrase whose end came before its start can end before the
    // cue's first word starts; the cue then ends where it starts.
    out.push_back({pending.front().start, std::max(pending.front().start, pending.back().end), wrap(texts)});
    pending.clear();
    pendingText.clear();
  };
  for (const TimedText& item : items) {
    for (Word& word : splitIntoWords(item)) {
      // The first word of a cue skips the limits, so a word longer than a whole cue still gets
      // one.
      if (!pending.empty()) {
        // 80 pending characters, a space and a 4-character word make 85, over the 84 allowed.
        bool tooLong = Unicode::graphemeCount(pendingText + " " + word.text) > cueLength;
        bool tooSlow = word.end - pending.front().start > maximumDuration;
        bool afterPause = word.start - pending.back().end >= pause;
        if (tooLong || tooSlow || afterPause || endsSentence(pending.back().text)) flush();
      }
      pendingText += (pending.empty() ? "" : " ") + word.text;
      pending.push_back(std::move(word));
    }
  }
  flush();

  // A cue from 0 to 5 before one starting at 4 is cut to end at 4; the max keeps its end from
  // falling before its own start.
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].end > out[i + 1].start) out[i].end = std::max(out[i].start, out[i + 1].start);
  return out;
}

}  // namespace pictrove::CaptionBuilder
