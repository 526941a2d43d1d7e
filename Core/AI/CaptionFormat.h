#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The format of caption files written beside recordings.
enum class CaptionFormat { vtt, srt };

template <>
struct EnumTraits<CaptionFormat> {
  static constexpr std::array cases{EnumCase{CaptionFormat::vtt, "vtt"}, EnumCase{CaptionFormat::srt, "srt"}};
};

constexpr std::string_view fileExtension(CaptionFormat format) { return toString(format); }

// Fixed texts, never translated.
constexpr std::string_view title(CaptionFormat format) {
  return format == CaptionFormat::vtt ? "WebVTT (.vtt)" : "SubRip (.srt)";
}

}  // namespace pictrove
