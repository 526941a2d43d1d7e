/*
 * Writes cues as WebVTT or SubRip text and as plain transcripts. Both file writers share timing
 * and timestamp and differ in the decimal separator, the escaping and the cue numbers. One
 * transcript forms paragraphs from the gaps between cues; the other reads a caption file's text
 * back into cues and joins them all into one line.
 */
#include "Core/AI/CaptionFormatter.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Core/Base/Words.h"

namespace pictrove::CaptionFormatter {

namespace {

constexpr double paragraphGap = 2.0;

// Keeps a nonsense time from overflowing: about 31 years.
constexpr double longestTime = 1e9;

std::string escaped(std::string_view line) {
  std::string out;
  for (char c : line) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;  // also keeps "-->" out of cue text
      default: out += c;
    }
  }
  return out;
}

std::string timing(const CaptionCue& cue, char separator) {
  return timestamp(cue.start, separator) + " --> " + timestamp(cue.end, separator) + "\n";
}

}  // namespace

std::string timestamp(double seconds, char separator) {
  // Written as a negated comparison because NaN fails every ordering test, so it lands here too.
  if (!(seconds > 0)) seconds = 0;  // negative or NaN
  seconds = std::min(seconds, longestTime);
  auto ms = static_cast<std::int64_t>(std::floor(seconds * 1000 + 0.5));
  // 3661.5 seconds are 3661500 ms: 1 hour, 61 - 60 = 1 minute and 3661 - 3660 = 1 second, giving
  // "01:01:01.500" with a dot.
  std::int64_t hours = ms / 3'600'000;
  std::int64_t minutes = ms / 60'000 - 60 * hours;
  std::int64_t secs = ms / 1000 - 60 * (ms / 60'000);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 "%c%03" PRId64, hours, minutes, secs,
                separator, ms % 1000);
  return buffer;
}

std::string vtt(const std::vector<CaptionCue>& cues) {
  std::string out = "WEBVTT\n";
  for (const CaptionCue& cue : cues) {
    std::vector<std::string> lines;
    for (const std::string& line : cue.lines) lines.push_back(escaped(line));
    out += "\n" + timing(cue, '.') + Words::joined(lines, "\n") + "\n";
  }
  return out;
}

std::string srt(const std::vector<CaptionCue>& cues) {
  std::vector<std::string> blocks;
  for (const CaptionCue& cue : cues)
    blocks.push_back(std::to_string(blocks.size() + 1) + "\n" + timing(cue, ',') + Words::joined(cue.lines, "\n") + "\n");
  // Each block ends with a newline, so joining with one more leaves an empty line between blocks.
  return Words::joined(blocks, "\n");
}

std::string file(const std::vector<CaptionCue>& cues, CaptionFormat format) {
  return format == CaptionFormat::srt ? srt(cues) : vtt(cues);
}

std::string transcript(const std::vector<CaptionCue>& cues) {
  std::vector<std::string> paragraphs;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    // Overlapping cues give a negative gap and stay in one paragraph.
    if (i > 0 && cues[i].start - cues[i - 1].end < paragraphGap)
      paragraphs.back() += " " + cues[i].text();
    else
      paragraphs.push_back(cues[i].text());
  }
  return Words::joined(paragraphs, "\n\n");
}

std::string transcript(std::string_view fromCaptionFile) {
  std::vector<std::string> texts;
  for (const CaptionCue& cue : cues(fromCaptionFile)) texts.push_back(cue.text());
  return Words::joined(texts);
}

}  // namespace pictrove::CaptionFormatter
