#include "Core/AI/PageRedaction.h"

#include <algorithm>

#include "Core/AI/TextRegionMapping.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Sorted, with ranges that overlap or touch made one.
std::vector<CharacterRange> joined(std::vector<CharacterRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const CharacterRange& a, const CharacterRange& b) { return a.lowerBound < b.lowerBound; });
  std::vector<CharacterRange> out;
  for (const auto& r : ranges) {
    if (r.isEmpty()) continue;
    if (!out.empty() && r.lowerBound <= out.back().upperBound)
      out.back().upperBound = std::max(out.back().upperBound, r.upperBound);
    else
      out.push_back(r);
  }
  return out;
}

bool isBlank(std::string_view character) { return Unicode::trimmed(character).empty(); }

// The page's text with each run of hidden characters made one "[hidden]". A
// run goes on over the space or line break between two lines only where a
// finding does (a key split in two, a key block's lines).
std::string hiddenText(const PageFindings& findings, const std::vector<std::vector<CharacterRange>>& hidden) {
  const std::string& text = findings.text;
  const std::size_t lines = findings.lineStarts.size();
  std::string out;
  out.reserve(text.size());
  bool run = false;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t begin = findings.lineStarts[i];
    const std::size_t end = i + 1 < lines ? findings.lineStarts[i + 1] - 1 : text.size();
    const std::vector<CharacterRange>& cut = hidden[i];
    if (i > 0) {
      const bool through = run && findings.hides(begin - 1) && !cut.empty() && cut.front().lowerBound == 0;
      if (!through) {
        run = false;
        out += text[begin - 1];
      }
    }
    std::size_t next = 0, position = 0;
    for (std::string_view character : Unicode::graphemes(std::string_view(text).substr(begin, end - begin))) {
      while (next < cut.size() && cut[next].upperBound <= position) ++next;
      const bool covered = next < cut.size() && cut[next].lowerBound <= position;
      if (covered) {
        if (!run) out += "[hidden]";
        run = true;
      } else {
        run = false;
        out += character;
      }
      ++position;
    }
  }
  return out;
}

}  // namespace

PageRedaction PageRedaction::of(const RecognizedText& read, Size imageSize, double scale,
                                const std::vector<Rect>& alsoHidden) {
  PageRedaction out;
  std::vector<RecognizedLine> lines;
  lines.reserve(read.lines.size());
  for (const auto& line : read.lines) lines.push_back({line.text, line.box});
  out.order = RecognizedPage::readingOrderOf(lines);
  RecognizedPage page;
  for (std::size_t i : out.order) page.lines.push_back(std::move(lines[i]));
  out.findings = PageFindings::of(page);
  out.hidden.assign(page.lines.size(), {});

  std::vector<Rect> rects;
  for (const auto& piece : out.findings.pieces) {
    const auto& line = read.lines[out.order[piece.line]];
    // The whole words over the whole line: the recogniser's boxes of single
    // characters miss a line's ascenders and descenders, and on re-encoded
    // or scaled type they may lie a good part of a line off.
    const CharacterRange words = TextRegionMapping::wholeWord(line.text, piece.range);
    const Rect part = line.boxOf(words).value_or(TextRegionMapping::slice(line.box, line.text, words));
    // A line read turned level has boxes over its height already; its own
    // box takes in more than the line.
    const Rect across = line.angle == 0 ? TextRegionMapping::acrossLine(part, line.box) : part;
    const Rect rect = TextRegionMapping::pixelRect(across, imageSize);
    out.regions.push_back({rect, piece.finding});
    out.hidden[piece.line].push_back(words);
    rects.push_back(rect);
  }
  rects.insert(rects.end(), alsoHidden.begin(), alsoHidden.end());
  out.areas = TextRegionMapping::merged(rects, imageSize, TextRegionMapping::padding(scale));

  // Every character of ink whose middle an area covers is hidden in the
  // text too: merged areas take in what lies between the findings they join.
  for (std::size_t i = 0; i < page.lines.size() && !out.areas.empty(); ++i) {
    const auto& line = read.lines[out.order[i]];
    const Rect band = TextRegionMapping::pixelRect(line.box, imageSize).standardized();
    std::vector<Rect> near;
    for (const Rect& area : out.areas)
      if (area.maxY() > band.minY() && area.minY() < band.maxY()) near.push_back(area);
    if (near.empty()) continue;
    const std::vector<std::string_view> characters = Unicode::graphemes(line.text);
    const double width = line.box.width() / static_cast<double>(std::max<std::size_t>(characters.size(), 1));
    for (std::size_t c = 0; c < characters.size(); ++c) {
      if (isBlank(characters[c])) continue;
      const Rect box = c < line.characterBoxes.size() && line.characterBoxes[c]
                           ? *line.characterBoxes[c]
                           : Rect(line.box.minX() + static_cast<double>(c) * width, line.box.minY(), width,
                                  line.box.height());
      const Point middle = TextRegionMapping::pixelRect(box, imageSize).center();
      if (std::any_of(near.begin(), near.end(), [&](const Rect& area) { return area.contains(middle); }))
        out.hidden[i].push_back({c, c + 1});
    }
  }
  for (auto& cut : out.hidden) cut = joined(std::move(cut));
  out.text = hiddenText(out.findings, out.hidden);
  return out;
}

}  // namespace pictrove
