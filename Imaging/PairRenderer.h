#pragma once
// Before-and-after pairs: the still image, the two animation frames, and the
// looping GIF of those frames.
#include <filesystem>
#include <string_view>
#include <variant>
#include <vector>

#include <QImage>

namespace pictrove {

enum class PairRenderError { destinationExists, drawFailed };

std::string_view message(PairRenderError error);

namespace PairRenderer {

inline constexpr std::string_view beforeTitle = "Before";
inline constexpr std::string_view afterTitle = "After";

// Writes the frames as a GIF that loops forever, each shown for `delay`
// seconds; answers the number of frames written. Never replaces a file and
// never leaves a partial one.
std::variant<int, PairRenderError> writeGIF(const std::vector<QImage>& frames, const std::filesystem::path& path,
                                            double delay);

}  // namespace PairRenderer
}  // namespace pictrove
