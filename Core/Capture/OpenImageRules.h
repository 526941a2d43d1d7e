#pragma once
// Which files count as images the application opens. Items handed over are
// local files as absolute paths and anything else (web links) as URL text.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::OpenImageRules {

// PNG, JPEG, HEIC, TIFF, GIF and WebP.
inline constexpr std::array<std::string_view, 6> documentTypes{
    "public.png", "public.jpeg", "public.heic", "public.tiff", "com.compuserve.gif", "org.webmproject.webp"};

// Any case; false for an extension of no known type.
bool isOpenable(std::string_view fileExtension);

struct Split {
  std::vector<std::string> images;
  std::vector<std::string> others;
  friend bool operator==(const Split&, const Split&) = default;
};

// Both lists keep the given order; web links always go to `others`.
Split split(const std::vector<std::string>& items);

// The last path component without its extension.
std::string baseName(std::string_view path);

}  // namespace pictrove::OpenImageRules
