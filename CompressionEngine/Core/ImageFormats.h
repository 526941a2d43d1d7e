/*
 * Names the formats an image can come in and the smaller set it can be written in, and gives each
 * output format its file extension, type identifier and title. raw and other exist only as
 * sources, so ImagePlanner::outputFormat has to map a source format to an output one. The
 * EnumTraits tables pair each enumerator with its text.
 */
#pragma once
// The formats of a source image and of a compressed one.
#include <array>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove::engine {

enum class ImageSourceFormat { jpeg, heic, png, raw, other };

// jpeg and heic are lossy, png lossless.
enum class ImageOutputFormat { jpeg, heic, png };

// png is the untested last branch here and in the two functions below, so a new output format
// would pass for png until all three are extended.
constexpr std::string_view fileExtension(ImageOutputFormat f) {
  return f == ImageOutputFormat::jpeg ? "jpg" : f == ImageOutputFormat::heic ? "heic" : "png";
}
constexpr std::string_view typeIdentifier(ImageOutputFormat f) {
  return f == ImageOutputFormat::jpeg ? "public.jpeg" : f == ImageOutputFormat::heic ? "public.heic" : "public.png";
}
constexpr std::string_view title(ImageOutputFormat f) {
  return f == ImageOutputFormat::jpeg ? "JPEG" : f == ImageOutputFormat::heic ? "HEIC" : "PNG";
}

}  // namespace pictrove::engine

namespace pictrove {
template <>
struct EnumTraits<engine::ImageSourceFormat> {
  using F = engine::ImageSourceFormat;
  static constexpr std::array cases{EnumCase{F::jpeg, "jpeg"}, EnumCase{F::heic, "heic"}, EnumCase{F::png, "png"},
                                    EnumCase{F::raw, "raw"}, EnumCase{F::other, "other"}};
};
// The jpeg text is "jpeg", while its file extension is "jpg"; the two are not interchangeable.
template <>
struct EnumTraits<engine::ImageOutputFormat> {
  using F = engine::ImageOutputFormat;
  static constexpr std::array cases{EnumCase{F::jpeg, "jpeg"}, EnumCase{F::heic, "heic"}, EnumCase{F::png, "png"}};
};
}  // namespace pictrove

namespace pictrove::engine {
using pictrove::fromString;
using pictrove::toString;
}  // namespace pictrove::engine
