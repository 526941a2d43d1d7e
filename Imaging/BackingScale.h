#pragma once
// A screenshot's backing scale, read from its resolution: 72 dpi per point.
#include <filesystem>

#include <QImage>

namespace pictrove::BackingScale {

// 1 when the image says nothing.
double of(const QImage& image);
// Decodes the file: where the image is at hand, ask it instead.
double of(const std::filesystem::path& imageFile);

}  // namespace pictrove::BackingScale
