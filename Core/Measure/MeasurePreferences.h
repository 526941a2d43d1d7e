#pragma once
#include <optional>

#include "Core/Base/Json.h"
#include "Core/Measure/ColorFormat.h"
#include "Core/Measure/MeasureUnit.h"

namespace pictrove {

// The settings of the pixel ruler and the colour picker; both start off.
struct MeasurePreferences {
  bool pixelRuler = false;
  MeasureUnit rulerCopyUnit = MeasureUnit::points;
  bool colorPicker = false;
  ColorFormat colorFormat = ColorFormat::hex;

  friend bool operator==(const MeasurePreferences&, const MeasurePreferences&) = default;

  Json toJson() const;
  static std::optional<MeasurePreferences> fromJson(const Json& v);
};

}  // namespace pictrove
