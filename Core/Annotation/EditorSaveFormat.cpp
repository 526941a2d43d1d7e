/*
 * Matches file extensions to image formats, so that the bytes written agree with the file's name.
 * Both the plain save and Save As decide through formatOf, which looks at the name alone and never
 * at the file's contents.
 */
#include "Core/Annotation/EditorSaveFormat.h"

#include <string>

#include "Core/Base/FilePath.h"

namespace pictrove::EditorSaveFormat {

std::optional<ImageFormat> format(std::string_view fileExtension) {
  std::string lower(fileExtension);
  // Folds ASCII letters only, whatever the locale.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "png") return ImageFormat::png;
  if (lower == "jpg" || lower == "jpeg") return ImageFormat::jpeg;
  if (lower == "heic" || lower == "heif") return ImageFormat::heic;
  return std::nullopt;
}

std::string_view fileExtension(ImageFormat format) { return info(format).fileExtension; }

namespace {
std::optional<ImageFormat> formatOf(const std::filesystem::path& file) {
  return format(FilePath::extension(file.filename().string()));
}
}  // namespace

std::optional<std::filesystem::path> writeBackFile(const std::optional<std::filesystem::path>& file) {
  if (file && formatOf(*file)) return file;
  return std::nullopt;
}

ImageFormat saveFormat(const std::optional<std::filesystem::path>& file, ImageFormat settingsFormat) {
  // A file with an unrecognised extension falls through to the settings' format, just as no file
  // does.
  if (file)
    if (auto named = formatOf(*file)) return *named;
  return settingsFormat;
}

SaveAsTarget saveAsTarget(const std::filesystem::path& chosen, ImageFormat picked) {
  if (auto named = formatOf(chosen)) return {chosen, *named, true};
  std::filesystem::path url = chosen;
  // Appended, not swapped: "shot.gif" with PNG picked becomes "shot.gif.png", a name nobody has
  // confirmed, hence false.
  url += ".";
  url += std::string(fileExtension(picked));
  return {url, picked, false};
}

}  // namespace pictrove::EditorSaveFormat
