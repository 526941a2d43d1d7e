#include "App/Capture/ScreenshotFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <variant>

#include <QFile>

#include "Core/Base/FilePath.h"
#include "Core/Base/NewFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Uuid.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"
#include "Platform/Linux/Files/FileMove.h"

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

// The capture's file, encoded while the first place it goes is written, so
// that the writing goes on beside the compression; a place tried after that
// one gets the bytes made for it.
class Encoding {
 public:
  explicit Encoding(const ScreenshotFile::Order& order) : order_(order) {}

  NewFile::Fill fill() {
    return [this](int fd) -> std::error_code {
      if (tried_) {
        if (failure_) return std::make_error_code(std::errc::io_error);
        return NewFile::writeAll(fd, bytes_.constData(), std::size_t(bytes_.size()));
      }
      tried_ = true;
      std::error_code written;
      auto encoded = ImageExporter::encode(order_.image, order_.format, order_.quality, order_.scale,
                                           [&](const char* data, std::size_t size) {
                                             written = NewFile::writeAll(fd, data, size);
                                             if (!written) NewFile::startFlushing(fd);
                                             return !written;
                                           });
      if (auto* error = std::get_if<ImagingError>(&encoded)) {
        failure_ = error->message();
        return std::make_error_code(std::errc::io_error);
      }
      bytes_ = std::move(std::get<QByteArray>(encoded));
      return written;
    };
  }
  // The bytes, made now if no place asked for them yet; empty once it failed.
  const QByteArray& bytes() {
    if (!tried_) {
      tried_ = true;
      auto encoded = ImageExporter::encode(order_.image, order_.format, order_.quality, order_.scale);
      if (auto* error = std::get_if<ImagingError>(&encoded)) failure_ = error->message();
      else bytes_ = std::move(std::get<QByteArray>(encoded));
    }
    return bytes_;
  }
  // Why it couldn't be encoded: no place can have it then.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  const ScreenshotFile::Order& order_;
  bool tried_ = false;
  QByteArray bytes_;
  std::optional<std::string> failure_;
};

// Writes the capture into the first holding folder that takes it.
std::optional<std::filesystem::path> hold(const AppPaths& paths, Encoding& encoding, const std::string& base,
                                          const std::string& extension, std::error_code& error) {
  for (const std::filesystem::path& folder : paths.holdingFolders()) {
    if ((error = paths.makeHoldingFolder(folder))) continue;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path target = OutputNaming::uniqueURL(folder, base, extension, exists);
      error = NewFile::create(target, encoding.fill(), 0600);
      if (encoding.failure()) return std::nullopt;
      if (!error) return target;
      if (error != std::errc::file_exists) break;
    }
  }
  if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
  return std::nullopt;
}

// Writes the capture into a folder of its own in the saving folder, under
// the name it is to have, where it waits for its move.
std::optional<std::filesystem::path> spool(const AppPaths& paths, Encoding& encoding, const std::string& base,
                                           const std::string& extension) {
  if (paths.makeSavingFolder()) return std::nullopt;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path spot = paths.savingFolder() / Uuid::random().string();
    if (std::error_code made = PrivateDirectory::makeNew(spot)) {
      if (made == std::errc::file_exists) continue;
      return std::nullopt;
    }
    std::filesystem::path target = spot / (extension.empty() ? base : base + "." + extension);
    // The mode it will have in the save folder; the folders keep it ours.
    if (!NewFile::create(target, encoding.fill(), 0666, NewFile::FolderFlush::byCaller)) return target;
    std::error_code error;
    std::filesystem::remove(spot, error);
    return std::nullopt;
  }
  return std::nullopt;
}

// The folder a file had in the saving folder goes once the file has.
void leaveSpot(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::remove(file.parent_path(), error);
}

// Moves a file into the first holding folder that takes it.
std::optional<std::filesystem::path> holdByMoving(const AppPaths& paths, const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  for (const std::filesystem::path& folder : paths.holdingFolders()) {
    if (paths.makeHoldingFolder(folder)) continue;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::filesystem::path target =
          OutputNaming::uniqueURL(folder, FilePath::stem(name), FilePath::extension(name), exists);
      std::error_code error = NewFile::move(file, target);
      if (!error) {
        leaveSpot(file);
        // Held files are this user's alone, as `hold` writes them.
        std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     error);
        return target;
      }
      if (error != std::errc::file_exists) break;
    }
  }
  return std::nullopt;
}

}  // namespace

ScreenshotFile ScreenshotFile::write(const Order& order, const std::function<void(const Placing&)>& spooled) {
  ScreenshotFile made;
  Encoding encoding(order);
  auto failed = [&] {
    made.failure = encoding.failure();
    made.problem.reset();
    return made;
  };

  // A save folder is the person's, maybe on a disk that stops answering:
  // the file is made on ours and moved there after.
  if (order.folder && !order.privateFolder)
    if (auto file = spool(order.paths, encoding, order.base, order.extension))
      made.toPlace = Placing{*file, *order.folder};
  if (encoding.failure()) return failed();
  // Its move may start now, unless the clipboard's PNG is read back from it.
  if (made.toPlace && spooled && !(order.forClipboard && order.format != ImageFormat::png)) spooled(*made.toPlace);
  if (order.folder && !made.toPlace) {
    std::filesystem::path target = OutputNaming::uniqueURL(*order.folder, order.base, order.extension, exists);
    std::error_code folderError;
    if (order.privateFolder) folderError = PrivateDirectory::ensure(*order.folder);
    else folderError = PrivateDirectory::makeMissing(*order.folder);
    if (folderError) made.problem = sentence(folderError);
    else if (auto error = NewFile::create(target, encoding.fill(), order.privateFolder ? 0600 : 0666,
                                          NewFile::FolderFlush::byCaller))
      made.problem = sentence(ImagingError::writeFailed(error.message()));
    else {
      made.url = target;
      made.folderToFlush = *order.folder;
    }
  }
  if (encoding.failure()) return failed();
  if (!made.url && !made.toPlace) {
    // A capture that could not go where the plan says waits in a holding
    // folder, so that a full disk or a bad folder never loses it.
    std::error_code error;
    made.url = hold(order.paths, encoding, order.base, order.extension, error);
    if (encoding.failure()) return failed();
    if (!made.url) {
      made.failure = made.problem.value_or(sentence(error));
      made.problem.reset();
      return made;
    }
  }
  const QByteArray& bytes = encoding.bytes();

  if (order.thumbnailPixels > 0) made.thumbnail = ImageCompositing::thumbnail(order.image, order.thumbnailPixels);
  if (order.forClipboard) {
    made.png = order.format == ImageFormat::png ? bytes : pngOf(made.url ? *made.url : made.toPlace->file, order.scale);
  }
  return made;
}

ScreenshotFile ScreenshotFile::place(const Placing& placing, const AppPaths& paths) {
  ScreenshotFile where;
  auto moved = moveInto(placing.file, placing.folder);
  if (auto* target = std::get_if<std::filesystem::path>(&moved)) {
    leaveSpot(placing.file);
    where.url = *target;
    where.folderToFlush = placing.folder;
    return where;
  }
  // As a write the save folder refused: the capture waits where we keep it.
  where.problem = sentence(std::get<std::error_code>(moved));
  where.url = holdByMoving(paths, placing.file);
  if (!where.url && pictrove::exists(placing.file)) where.url = placing.file;
  if (!where.url) {
    where.failure = where.problem;
    where.problem.reset();
  }
  return where;
}

void ScreenshotFile::placed(ScreenshotFile where) {
  url = std::move(where.url);
  problem = std::move(where.problem);
  failure = std::move(where.failure);
  folderToFlush = std::move(where.folderToFlush);
  toPlace.reset();
}

std::variant<std::filesystem::path, std::error_code> ScreenshotFile::moveInto(const std::filesystem::path& file,
                                                                              const std::filesystem::path& folder) {
  std::error_code error;
  error = PrivateDirectory::makeMissing(folder);
  if (error) return error;
  const std::string name = file.filename().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path target =
        OutputNaming::uniqueURL(folder, FilePath::stem(name), FilePath::extension(name), exists);
    // A rename on one file system; a copy by a child process across two.
    FileMove::Outcome moved = FileMove::withoutReplacingInChild(file, target);
    if (!moved.error) {
      // Saved: a copy left behind mustn't be saved again by the next start.
      if (moved.originalLeft) std::filesystem::remove(file, error);
      return target;
    }
    if (moved.error != std::errc::file_exists) return moved.error;
  }
  return std::make_error_code(std::errc::file_exists);
}

std::variant<std::filesystem::path, std::error_code> ScreenshotFile::moveLeftInto(const std::filesystem::path& file,
                                                                                  const std::filesystem::path& folder) {
  const std::filesystem::path named = folder / file.filename();
  if (pictrove::exists(named)) {
    FileMove::Outcome finished = FileMove::finishInChild(file, named);
    if (!finished.error) {
      std::error_code ignored;
      if (finished.originalLeft) std::filesystem::remove(file, ignored);
      return named;
    }
  }
  return moveInto(file, folder);
}

std::vector<std::filesystem::path> ScreenshotFile::leftInSavingFolder(const AppPaths& paths) {
  std::vector<std::filesystem::path> left;
  if (paths.stateFolder.empty()) return left;
  std::error_code error;
  for (const auto& spot : std::filesystem::directory_iterator(paths.savingFolder(), error)) {
    if (!spot.is_directory(error) || spot.is_symlink(error)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(spot.path(), error))
      if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
          !NewFile::isTemporaryName(entry.path().filename().string()))
        left.push_back(entry.path());
  }
  std::sort(left.begin(), left.end());
  return left;
}

void ScreenshotFile::leaveSavingFolder(const std::filesystem::path& file) { leaveSpot(file); }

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
