/*
 * Splits a string into lines and sizes its block from the measurer's metrics and line widths, all
 * once, in the constructor.
 */
#include "Core/Annotation/AnnotationTextLayout.h"

#include <algorithm>
#include <cmath>

namespace pictrove {

AnnotationTextLayout::AnnotationTextLayout(std::string_view string, double fontSize, const TextMeasurer& measurer) {
  std::string text;
  text.reserve(string.size());
  for (std::size_t i = 0; i < string.size(); ++i) {
    // Drops the CR of a CRLF pair only; a lone CR stays in its line.
    if (string[i] == '\r' && i + 1 < string.size() && string[i + 1] == '\n') continue;
    text.push_back(string[i]);
  }
  std::size_t start = 0;
  // A trailing feed leaves an empty last line: "a\n" gives "a" and "". An empty string gives one
  // empty line.
  for (;;) {
    std::size_t feed = text.find('\n', start);
    lines.push_back(text.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
    if (feed == std::string::npos) break;
    start = feed + 1;
  }

  auto font = measurer.metrics(fontSize);
  ascent = font.ascent;
  lineHeight = std::ceil(font.ascent + font.descent + font.leading);
  double widest = 0;
  for (const auto& line : lines) widest = std::max(widest, measurer.lineWidth(line, fontSize));
  // The width never falls below half the font size, so an empty text at size 24 is still 12 wide.
  size = {std::ceil(std::max(widest, fontSize * 0.5)), static_cast<double>(std::max<std::size_t>(lines.size(), 1)) * lineHeight};
}

}  // namespace pictrove
