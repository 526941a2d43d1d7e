#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Annotation/TextMeasurer.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

// A deterministic stand-in for the annotation font: every character is half
// the font size wide, ascent 0.8 and descent 0.25 of the size, leading 0.1.
class FakeTextMeasurer : public TextMeasurer {
 public:
  FontMetrics metrics(double fontSize) const override { return {0.8 * fontSize, 0.25 * fontSize, 0.1 * fontSize}; }
  double lineWidth(std::string_view line, double fontSize) const override {
    return 0.5 * fontSize * static_cast<double>(Unicode::graphemeCount(line));
  }

  static std::shared_ptr<const TextMeasurer> shared() { return std::make_shared<FakeTextMeasurer>(); }
};

inline std::vector<std::int64_t> counterNumbers(const AnnotationDocument& doc) {
  std::vector<std::int64_t> out;
  for (const auto& item : doc.items)
    if (auto* c = std::get_if<CounterShape>(&item.shape)) out.push_back(c->number);
  return out;
}

}  // namespace pictrove
