/*
 * Picks the clipboard's image source: the first openable file in clipboard order, or else the most
 * preferred data type present.
 */
#include "Core/Capture/ClipboardImage.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Capture/OpenImageRules.h"

namespace pictrove::ClipboardImage {

std::optional<ClipboardImageSource> source(const std::vector<std::string>& types,
                                           const std::vector<std::filesystem::path>& fileURLs) {
  if (!fileURLs.empty()) {
    for (const auto& file : fileURLs)
      if (OpenImageRules::isOpenable(FilePath::extension(FilePath::lastComponent(file.string()))))
        return ClipboardImageSource::ofFile(file);
    // Ends the search even if image data is also offered, so copying an unrelated file never
    // yields some other picture.
    return std::nullopt;
  }
  for (auto type : dataTypes)
    if (std::find(types.begin(), types.end(), type) != types.end())
      return ClipboardImageSource::ofData(std::string(type));
  return std::nullopt;
}

}  // namespace pictrove::ClipboardImage
