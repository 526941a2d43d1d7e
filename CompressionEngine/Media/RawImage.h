#pragma once
// Camera raw files through LibRaw: their size as shown, and their pixels
// developed (camera white balance, sRGB, 8 bits) and turned upright.
#include <filesystem>
#include <optional>

#include <QImage>
#include <QSize>

namespace pictrove::engine::RawImage {

// Whether the file's extension is one of the camera raw formats.
bool hasRawName(const std::filesystem::path& file);

// The size as shown, a quarter turn applied; nothing for a file LibRaw
// can't open.
std::optional<QSize> size(const std::filesystem::path& file);

// Nothing for a file LibRaw can't develop or one of more than `mostPixels`.
std::optional<QImage> develop(const std::filesystem::path& file, std::int64_t mostPixels);

}  // namespace pictrove::engine::RawImage
