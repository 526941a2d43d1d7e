#pragma once
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

enum class ImageFormat { png, jpeg, heic };

template <>
struct EnumTraits<ImageFormat> {
  static constexpr std::array cases{EnumCase{ImageFormat::png, "png"}, EnumCase{ImageFormat::jpeg, "jpeg"},
                                    EnumCase{ImageFormat::heic, "heic"}};
};

// Fixed attributes; none is translated.
struct ImageFormatInfo {
  std::string_view title;
  std::string_view fileExtension;   // "jpg" for jpeg: the raw value is what JSON stores
  std::string_view typeIdentifier;  // uniform type identifier
  std::string_view mimeType;
  bool usesQuality;                 // only the lossy formats read the quality setting
};

constexpr ImageFormatInfo info(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return {"PNG", "png", "public.png", "image/png", false};
    case ImageFormat::jpeg: return {"JPEG", "jpg", "public.jpeg", "image/jpeg", true};
    case ImageFormat::heic: return {"HEIC", "heic", "public.heic", "image/heic", true};
  }
  return {};
}

}  // namespace pictrove
