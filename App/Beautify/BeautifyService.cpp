/*
 * Puts screenshots on a styled canvas and sends finished images out, to a new file or to the
 * clipboard. The preferences are read from the app state on each call, so a changed setting counts
 * from the next image on. Only the automatic path renders; saving and copying encode the image
 * exactly as they are given it. Failures to save or copy come back as sentences for the caller to
 * show, while a failed automatic render falls back to the plain screenshot.
 */
#include "App/Beautify/BeautifyService.h"


#include "App/Beautify/BeautifyWallpaper.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Beautify/BeautifyRules.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/Beautifier.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ClipboardWriter.h"

namespace pictrove {

BeautifyService::BeautifyService(AppState& state, AppPaths paths, ScreenBackend& screen, ClipboardWriter& clipboard,
                                 HistoryService& history, std::function<Date()> now)
    : state_(state),
      paths_(std::move(paths)),
      screen_(screen),
      clipboard_(clipboard),
      history_(history),
      now_(std::move(now)) {}

std::pair<QImage, double> BeautifyService::beautifiedAutomatically(const QImage& image, double scale) {
  const CapturePreferences& settings = state_.preferences();
  std::optional<BeautifyStyle> style = BeautifyRules::automaticStyle(CaptureKind::screenshot, true, settings.beautify);
  if (!style) return {image, scale};
  std::optional<QImage> wallpaper;
  // Fetched only for a wallpaper background, since it means decoding a picture file or asking the
  // screen.
  if (style->background.kind == BeautifyBackground::Kind::wallpaper) wallpaper = desktopPicture();
  auto rendered = Beautifier::render(image, scale, *style, wallpaper,
                                     BeautifyRules::needsOpaqueFill(settings.imageFormat));
  // A failed render hands back the untouched screenshot with its own scale, so the capture isn't
  // lost.
  if (!rendered) return {image, scale};
  return {rendered->image, rendered->scale};
}

std::variant<std::filesystem::path, std::string> BeautifyService::saveBeautified(const QImage& image, double scale,
                                                                          const BeautifyStyle& style,
                                                                          const std::string& baseName) {
  const CapturePreferences& settings = state_.preferences();
  // The style has a say in the format, so the file's extension below must come from this value and
  // not from the settings.
  ImageFormat format = BeautifyRules::outputFormat(style, settings.imageFormat);
  std::filesystem::path folder = settings.saveFolder(paths_.saveFolders);
  // The link itself is looked at, not its target, so a dangling link still counts as a taken name.
  auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  std::filesystem::path url = OutputNaming::uniqueURL(folder, BeautifyRules::beautifiedBaseName(baseName),
                                                      std::string(info(format).fileExtension), exists);
  std::error_code folderError;
  folderError = PrivateDirectory::makeMissing(folder);
  if (folderError) return ImagingError::writeFailed(folderError.message()).message();
  auto encoded = ImageExporter::encode(image, format, settings.imageQuality, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return error->message();
  if (auto error = ImageExporter::writeNew(std::get<QByteArray>(encoded), url))
    return ImageExporter::message(*error);

  HistoryEntry entry;
  entry.id = Uuid::random();
  entry.path = url.string();
  entry.kind = CaptureKind::screenshot;
  entry.date = now_();
  entry.pixelWidth = image.width();
  entry.pixelHeight = image.height();
  std::error_code sizeError;
  // A size that can't be read leaves the entry's bytes unset; the image is still remembered.
  auto bytes = std::filesystem::file_size(url, sizeError);
  if (!sizeError) entry.bytes = std::int64_t(bytes);
  history_.remember(entry);
  return url;
}

std::optional<std::string> BeautifyService::copyBeautified(const QImage& image, double scale) {
  // PNG whatever format the settings name; an empty result means the copy went through.
  auto encoded = ImageExporter::encode(image, ImageFormat::png, 0.9, scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) return error->message();
  clipboard_.copyImage(std::get<QByteArray>(encoded), std::nullopt);
  return std::nullopt;
}

std::optional<QImage> BeautifyService::desktopPicture() { return BeautifyWallpaper::current(screen_); }

}  // namespace pictrove
