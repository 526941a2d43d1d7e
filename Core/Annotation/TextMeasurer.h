#pragma once
#include <string_view>

namespace pictrove {

// Font metrics of the annotation font (a bold interface font), supplied by
// the imaging library so that the editor, the renderer and hit tests lay text
// out alike.
class TextMeasurer {
 public:
  struct FontMetrics {
    double ascent = 0;
    double descent = 0;  // positive, below the baseline
    double leading = 0;
  };

  virtual ~TextMeasurer() = default;

  virtual FontMetrics metrics(double fontSize) const = 0;
  // The typographic width of one unwrapped line.
  virtual double lineWidth(std::string_view line, double fontSize) const = 0;
};

}  // namespace pictrove
