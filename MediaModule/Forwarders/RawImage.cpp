// The application's camera raw reader: the module's, loaded on first use.

#include "CompressionEngine/Media/RawImage.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::engine::RawImage {

// Even this question about a name loads the module. Without one, no file counts as camera raw.
bool hasRawName(const std::filesystem::path& file) {
  auto* module = MediaModule::media();
  return module && module->hasRawName(file);
}

std::optional<QSize> size(const std::filesystem::path& file) {
  auto* module = MediaModule::media();
  return module ? module->rawSize(file) : std::nullopt;
}

// mostPixels goes to the module as given. An empty result can mean either no module or whatever
// the module itself answers with nothing.
std::optional<QImage> develop(const std::filesystem::path& file, std::int64_t mostPixels) {
  auto* module = MediaModule::media();
  return module ? module->developRaw(file, mostPixels) : std::nullopt;
}

}  // namespace pictrove::engine::RawImage
