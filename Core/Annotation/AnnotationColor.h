#pragma once
#include <array>
#include <string>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The eight colours of annotation marks. The raw value is also the word an
// agent names a colour by: exact, lower case, untrimmed.
enum class AnnotationColor { red, orange, yellow, green, blue, purple, black, white };

template <>
struct EnumTraits<AnnotationColor> {
  static constexpr std::array cases{
      EnumCase{AnnotationColor::red, "red"},       EnumCase{AnnotationColor::orange, "orange"},
      EnumCase{AnnotationColor::yellow, "yellow"}, EnumCase{AnnotationColor::green, "green"},
      EnumCase{AnnotationColor::blue, "blue"},     EnumCase{AnnotationColor::purple, "purple"},
      EnumCase{AnnotationColor::black, "black"},   EnumCase{AnnotationColor::white, "white"}};
};

// The raw value with its first letter upper-cased; not translated.
std::string title(AnnotationColor color);

// sRGB red, green and blue, 0...1.
constexpr std::array<double, 3> components(AnnotationColor color) {
  switch (color) {
    case AnnotationColor::red: return {1.0, 0.231, 0.188};
    case AnnotationColor::orange: return {1.0, 0.584, 0.0};
    case AnnotationColor::yellow: return {1.0, 0.8, 0.0};
    case AnnotationColor::green: return {0.204, 0.78, 0.349};
    case AnnotationColor::blue: return {0.0, 0.478, 1.0};
    case AnnotationColor::purple: return {0.686, 0.322, 0.871};
    case AnnotationColor::black: return {0.0, 0.0, 0.0};
    case AnnotationColor::white: return {1.0, 1.0, 1.0};
  }
  return {};
}

// sRGB red, green, blue and the given alpha, as drawing code takes them.
constexpr std::array<double, 4> rgba(AnnotationColor color, double alpha) {
  auto c = components(color);
  return {c[0], c[1], c[2], alpha};
}

// The light fills on which text, such as a counter's number, is drawn dark.
constexpr bool prefersDarkText(AnnotationColor color) {
  return color == AnnotationColor::yellow || color == AnnotationColor::white;
}

}  // namespace pictrove
