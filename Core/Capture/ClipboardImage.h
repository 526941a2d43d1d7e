#pragma once
// Which image the clipboard offers. Clipboard types are type identifiers;
// UniformTypes::forMimeType maps the clipboard's MIME types onto them.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Capture/ClipboardImageSource.h"

namespace pictrove::ClipboardImage {

// Image data types, in order of preference.
inline constexpr std::array<std::string_view, 6> dataTypes{
    "public.png", "public.tiff", "public.jpeg", "public.heic", "com.compuserve.gif", "org.webmproject.webp"};

// Copied files win over image data: with files on the clipboard only an
// openable one counts.
std::optional<ClipboardImageSource> source(const std::vector<std::string>& types,
                                           const std::vector<std::filesystem::path>& fileURLs);

}  // namespace pictrove::ClipboardImage
