#pragma once
// The small JPEG sent to a model with the smart-settings texts: a reduced
// photo, or the frame from the middle of a video, upright, at most 768
// pixels on the long edge.
#include <filesystem>
#include <optional>

#include <QByteArray>

namespace pictrove::engine::SmartPreview {

inline constexpr int maxPixelSize = 768;

std::optional<QByteArray> photo(const std::filesystem::path& file);
// The frame at half of `duration` (the start for 0 or less).
std::optional<QByteArray> videoFrame(const std::filesystem::path& file, double duration);

}  // namespace pictrove::engine::SmartPreview
