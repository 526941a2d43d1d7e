// Automatic beautify of new screenshots, and the output of beautified images.
#include <filesystem>

#include "App/Beautify/BeautifyWallpaper.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppModel.h"
#include "Core/Beautify/BeautifyRules.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/Beautifier.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ClipboardWriter.h"

namespace pictrove {

// Falls back to the untouched image and scale when the rules give no style or the render yields
// nothing, so the caller gets a usable shot either way.
std::pair<QImage, double> AppModel::beautifiedAutomatically(const QImage& image, double scale) {
  const CapturePreferences& settings = preferences();
  std::optional<BeautifyStyle> style = BeautifyRules::automaticStyle(CaptureKind::screenshot, true, settings.beautify);
  if (!style) return {image, scale};
  std::optional<QImage> wallpaper;
  // The desktop picture is read only for a wallpaper style. It may still come back empty, and the
  // renderer is handed that empty value.
  if (style->background.kind == BeautifyBackground::Kind::wallpaper) wallpaper = desktopPicture();
  auto rendered = Beautifier::render(image, scale, *style, wallpaper,
                                     BeautifyRules::needsOpaqueFill(settings.imageFormat));
  if (!rendered) return {image, scale};
  return {rendered->image, rendered->scale};
}

// Gives the path written, or a message to show. The steps run so that a failure at any of them
// returns before the history hears of the shot.
std::variant<std::filesystem::path, std::string> AppModel::saveBeautified(const QImage& image, double scale,
                                                                          const BeautifyStyle& style,
                                                                          const std::string& baseName) {
  const CapturePreferences& settings = preferences();
  ImageFormat format = BeautifyRules::outputFormat(style, settings.imageFormat);
  std::filesystem::path folder = settings.saveFolder(services_.paths.saveFolders);
  // Looks at the entry itself and doesn't follow links, so a link whose target is gone still
  // counts as a taken name.
  auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  std::filesystem::path url = OutputNaming::uniqueURL(folder, BeautifyRules::beautifiedBaseName(baseName),
                                                      std::string(info(format).fileExtension), exists);
  std::error_code folderError;
  // A folder that is already there is no error here; only one that can't be made stops the save.
  std::filesystem::create_directories(folder, folderError);
  if (folderError) return ImagingError::writeFailed(folderError.message()).message();
  // Encoded in full before anything is written, so an image that can't be encoded leaves no file
  // behind.
  auto encoded = ImageExporter::encode(image, format, settings.imageQuality, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return error->message();
  if (auto error = ImageExporter::writeNew(std::get<QByteArray>(encoded), url))
    return ImageExporter::message(*error);

  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = url.string();
  entry.kind = CaptureKind::screenshot;
  entry.date = services_.now();
  entry.pixelWidth = image.width();
  entry.pixelHeight = image.height();
  // The file is saved by now, so a size that can't be read only leaves the entry's byte count
  // unset.
  std::error_code sizeError;
  auto bytes = std::filesystem::file_size(url, sizeError);
  if (!sizeError) entry.bytes = std::int64_t(bytes);
  historyService_->remember(entry);
  return url;
}

// An empty result means success and a string is the error, so a caller that tests the result for
// truth is testing for failure.
std::optional<std::string> AppModel::copyBeautified(const QImage& image, double scale) {
  auto encoded = ImageExporter::encode(image, ImageFormat::png, 0.9, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return error->message();
  services_.clipboard.copyImage(std::get<QByteArray>(encoded), std::nullopt);
  return std::nullopt;
}

std::optional<QImage> AppModel::desktopPicture() { return BeautifyWallpaper::current(services_.screen); }

}  // namespace pictrove
