/*
 * Turns a measured pixel size into text, in pixels or, divided by the scale, in points.
 */
#include "Core/Measure/RulerMeasurement.h"

#include <cmath>
#include <cstdio>

#include "Core/Measure/DecimalText.h"

namespace pictrove {

namespace {

constexpr const char* times = " \u00D7 ";

// NaN fails the comparison too and becomes 1, so pointWidth and pointHeight never divide by zero.
double scaleAtLeastOne(double scale) { return scale >= 1 ? scale : 1; }

}  // namespace

RulerMeasurement::RulerMeasurement(int pixelWidth, int pixelHeight, double scale)
    : pixelWidth(pixelWidth), pixelHeight(pixelHeight), scale(scaleAtLeastOne(scale)) {}

// The spans count the measured pixel itself, so four zeros measure 1 × 1.
RulerMeasurement::RulerMeasurement(const RulerSpans& spans, double scale)
    : RulerMeasurement(spans.width(), spans.height(), scale) {}

std::string RulerMeasurement::number(double value) { return DecimalText::rounded(value, 2); }

std::string RulerMeasurement::copyText(MeasureUnit unit) const {
  if (unit == MeasureUnit::pixels) return std::to_string(pixelWidth) + times + std::to_string(pixelHeight);
  return number(pointWidth()) + times + number(pointHeight());
}

std::string RulerMeasurement::label() const {
  std::string pixels = std::to_string(pixelWidth) + times + std::to_string(pixelHeight) + " px";
  // At scale 1 both sizes are equal and one is enough. At scale 2, 300 × 200 pixels give "150 ×
  // 100 logical px  300 × 200 px".
  if (scale == 1) return pixels;
  return number(pointWidth()) + times + number(pointHeight()) + " logical px  " + pixels;
}

}  // namespace pictrove
