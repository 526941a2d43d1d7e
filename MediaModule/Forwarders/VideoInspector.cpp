// The application's video inspector: the module's, loaded on first use.

#include "CompressionEngine/Media/VideoInspector.h"

#include "MediaModule/MediaModule.h"

namespace pictrove::engine::VideoInspector {

Outcome<InspectedVideo> inspect(const std::filesystem::path& file) {
  auto* module = MediaModule::media();
  if (!module) return EngineFailure(MediaError::of(MediaError::Code::unreadable));
  return module->inspectVideo(file);
}

std::string codecName(std::uint32_t fourCharacterCode) {
  auto* module = MediaModule::media();
  return module ? module->codecName(fourCharacterCode) : std::string();
}

}  // namespace pictrove::engine::VideoInspector
