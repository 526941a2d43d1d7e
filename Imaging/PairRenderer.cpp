#include "Imaging/PairRenderer.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include "Imaging/GifEncoder.h"
#include "Imaging/NewFile.h"

namespace pictrove {

std::string_view message(PairRenderError error) {
  switch (error) {
    case PairRenderError::destinationExists: return "A file with that name already exists.";
    case PairRenderError::drawFailed: return "Couldn't draw the before and after image.";
  }
  return {};
}

namespace PairRenderer {

std::variant<int, PairRenderError> writeGIF(const std::vector<QImage>& frames, const std::filesystem::path& path,
                                            double delay) {
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0) return PairRenderError::destinationExists;
  if (frames.empty()) return PairRenderError::drawFailed;
  auto bytes = GifEncoder::encode(frames, static_cast<int>(std::lround(std::clamp(delay, 0.0, 655.35) * 100)));
  if (!bytes) return PairRenderError::drawFailed;
  if (auto error = NewFile::write(path, *bytes))
    return error == std::errc::file_exists ? PairRenderError::destinationExists : PairRenderError::drawFailed;
  return static_cast<int>(frames.size());
}

}  // namespace PairRenderer
}  // namespace pictrove
