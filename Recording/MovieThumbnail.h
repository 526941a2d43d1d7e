#pragma once
#include <filesystem>
#include <optional>

#include <QImage>

namespace pictrove::MovieThumbnail {

// The movie's first picture, upright as the movie is shown, at most
// `maxSide` pixels on its longer side; none when no picture can be decoded.
std::optional<QImage> firstFrame(const std::filesystem::path& movie, int maxSide);

}  // namespace pictrove::MovieThumbnail
