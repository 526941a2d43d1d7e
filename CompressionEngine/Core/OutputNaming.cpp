/*
 * Builds default output names from the original's stem, using the fallback when only spaces are
 * left; ImagePlanner.cpp shares baseName for its photo names.
 */
#include "CompressionEngine/Core/OutputNaming.h"

#include "Core/Base/FilePath.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::engine::OutputNaming {

std::string baseName(std::string_view original, std::string_view fallback) {
  std::string trimmed = Whitespace::trimmedSpaces(FilePath::stem(original));
  return trimmed.empty() ? std::string(fallback) : trimmed;
}

std::string fileName(std::string_view original) { return baseName(original, "Video") + " compressed.mp4"; }

}  // namespace pictrove::engine::OutputNaming
