#pragma once
// Before-and-after pairs: the still image, the two animation frames, and the
// looping GIF of those frames.
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <QImage>

#include "Core/Pairs/PairLayout.h"

namespace pictrove {

enum class PairRenderError { destinationExists, drawFailed };

std::string_view message(PairRenderError error);

namespace PairRenderer {

inline constexpr std::string_view beforeTitle = "Before";
inline constexpr std::string_view afterTitle = "After";

// Both captures in their panels, each under its label; nothing when the
// canvas has no pixels or no bitmap can be made.
std::optional<QImage> render(const QImage& before, const QImage& after, const PairLayout& layout);

// The Before frame with only the before capture, then the After frame with
// only the after capture; a frame that cannot be drawn is left out.
std::vector<QImage> frames(const QImage& before, const QImage& after, const PairLayout& layout);

// Writes the frames as a GIF that loops forever, each shown for `delay`
// seconds; answers the number of frames written. Never replaces a file and
// never leaves a partial one.
std::variant<int, PairRenderError> writeGIF(const std::vector<QImage>& frames, const std::filesystem::path& path,
                                            double delay);

}  // namespace PairRenderer
}  // namespace pictrove
