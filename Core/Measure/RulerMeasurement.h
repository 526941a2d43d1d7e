#pragma once
#include <string>

#include "Core/Measure/MeasureUnit.h"
#include "Core/Measure/RulerSpans.h"

namespace pictrove {

// A measured size in pixels, with the display's pixels per point.
struct RulerMeasurement {
  int pixelWidth = 0;
  int pixelHeight = 0;
  double scale = 1;  // never below 1

  RulerMeasurement(int pixelWidth, int pixelHeight, double scale);
  RulerMeasurement(const RulerSpans& spans, double scale);

  double pointWidth() const { return pixelWidth / scale; }
  double pointHeight() const { return pixelHeight / scale; }

  // "W × H" in the unit, without the unit's name.
  std::string copyText(MeasureUnit unit) const;
  // "W × H px", after "W × H logical px  " on a scaled display.
  std::string label() const;

  // Two decimals at most, trailing zeros dropped: 12.345 → "12.35", 3.0 → "3".
  static std::string number(double value);

  friend bool operator==(const RulerMeasurement&, const RulerMeasurement&) = default;
};

}  // namespace pictrove
