#pragma once
// Which files count as images the application opens. Items handed over are
// local files as absolute paths and anything else (web links) as URL text.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::OpenImageRules {

// PNG, JPEG, HEIC, TIFF, GIF and WebP.
inline constexpr std::array<std::string_view, 6> documentTypes{
    "public.png", "public.jpeg", "public.heic", "public.tiff", "com.compuserve.gif", "org.webmproject.webp"};

// Any case; false for an extension of no known type.
bool isOpenable(std::string_view fileExtension);

// The most images opened or handed to a service at once: each is a window
// or a copy, and a thousand at once would bury the person.
inline constexpr std::size_t mostAtOnce = 20;

struct Split {
  std::vector<std::string> images;
  std::vector<std::string> others;
  std::size_t leftOut = 0;  // images past mostAtOnce
  friend bool operator==(const Split&, const Split&) = default;
};

// Both lists keep the given order; web links always go to `others`. A path
// given again counts once; images past the first mostAtOnce are left out.

Split split(const std::vector<std::string>& items);

// The last path component without its extension.
std::string baseName(std::string_view path);

}  // namespace pictrove::OpenImageRules
