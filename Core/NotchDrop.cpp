/*
 * Decides from the extension alone what a dropped file does, and names the compressed copy.
 */
#include "Core/NotchDrop.h"

#include "Core/FilePath.h"
#include "Core/UniformTypes.h"

namespace pictrove::NotchDrop {

DroppedFileAction action(std::string_view fileExtension) {
  auto type = UniformTypes::forExtension(fileExtension);
  if (!type) return DroppedFileAction::unsupported;
  // Asks for conformance, not equality, so a specific image type counts through its general one.
  if (UniformTypes::conforms(*type, "public.image")) return DroppedFileAction::annotate;
  if (UniformTypes::conforms(*type, "public.movie")) return DroppedFileAction::compress;
  return DroppedFileAction::unsupported;
}

std::string compressedBaseName(const std::filesystem::path& file) {
  // "clip.mov" gives "clip compressed".
  return FilePath::stem(FilePath::lastComponent(file.string())) + " compressed";
}

}  // namespace pictrove::NotchDrop
