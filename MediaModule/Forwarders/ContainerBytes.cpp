// What the application asks of a media file's container: the module's answer,
// loaded on first use.

#include "CompressionEngine/Media/ContainerBytes.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::engine::ContainerBytes {

std::optional<std::int64_t> of(const std::filesystem::path& file) {
  auto* module = MediaModule::media();
  return module ? module->containerBytes(file) : std::nullopt;
}

}  // namespace pictrove::engine::ContainerBytes
