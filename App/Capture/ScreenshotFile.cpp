#include "App/Capture/ScreenshotFile.h"

#include <string_view>
#include <system_error>
#include <variant>

#include <QFile>

#include "Core/Base/FilePath.h"
#include "Core/Base/NewFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"

namespace pictrove {

namespace {

bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The sentence for a file that could not be written. A folder that cannot be
// made reads like any other failed save.
std::string sentence(const ImageExporter::WriteError& error) {
  if (auto* code = std::get_if<std::error_code>(&error)) return ImagingError::writeFailed(code->message()).message();
  return std::get<ImagingError>(error).message();
}

// Writes the capture into the first holding folder that takes it.
std::optional<std::filesystem::path> hold(const AppPaths& paths, const QByteArray& bytes, const std::string& base,
                                          const std::string& extension, std::error_code& error) {
  const std::string_view data(bytes.constData(), std::size_t(bytes.size()));
  for (const std::filesystem::path& folder : paths.holdingFolders()) {
    if ((error = paths.makeHoldingFolder(folder))) continue;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path target = OutputNaming::uniqueURL(folder, base, extension, exists);
      error = NewFile::write(target, data, 0600);
      if (!error) return target;
      if (error != std::errc::file_exists) break;
    }
  }
  if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
  return std::nullopt;
}

}  // namespace

ScreenshotFile ScreenshotFile::write(const Order& order) {
  ScreenshotFile made;
  auto encoded = ImageExporter::encode(order.image, order.format, order.quality, order.scale);
  if (auto* error = std::get_if<ImagingError>(&encoded)) {
    made.failure = error->message();
    return made;
  }
  const QByteArray& bytes = std::get<QByteArray>(encoded);

  if (order.folder) {
    std::filesystem::path target = OutputNaming::uniqueURL(*order.folder, order.base, order.extension, exists);
    std::error_code folderError;
    if (order.privateFolder) folderError = PrivateDirectory::ensure(*order.folder);
    if (folderError) made.problem = sentence(folderError);
    else if (auto error = ImageExporter::writeNew(bytes, target, order.privateFolder ? 0600 : 0666,
                                                  NewFile::FolderFlush::byCaller))
      made.problem = sentence(*error);
    else {
      made.url = target;
      made.folderToFlush = *order.folder;
    }
  }
  if (!made.url) {
    // A capture that could not go where the plan says waits in a holding
    // folder, so that a full disk or a bad folder never loses it.
    std::error_code error;
    made.url = hold(order.paths, bytes, order.base, order.extension, error);
    if (!made.url) {
      made.failure = made.problem.value_or(sentence(error));
      made.problem.reset();
      return made;
    }
  }

  if (order.thumbnailPixels > 0) made.thumbnail = ImageCompositing::thumbnail(order.image, order.thumbnailPixels);
  if (order.forClipboard) {
    made.png = order.format == ImageFormat::png ? bytes : pngOf(*made.url, order.scale);
  }
  return made;
}

QByteArray ScreenshotFile::pngOf(const std::filesystem::path& file, double scale) {
  if (FilePath::extension(file.filename().string()) == "png") {
    QFile bytes(QString::fromStdString(file.string()));
    return bytes.open(QIODevice::ReadOnly) ? bytes.readAll() : QByteArray();
  }
  // Other formats go to the clipboard as PNG, which every program reads.
  auto image = ImageExporter::load(file);
  if (!image) return {};
  auto encoded = ImageExporter::encode(*image, ImageFormat::png, 1, scale);
  if (auto* data = std::get_if<QByteArray>(&encoded)) return *data;
  return {};
}

}  // namespace pictrove
