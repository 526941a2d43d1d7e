/*
 * Writes unsaved pictures as PNG files, removes them again or reads them back, with the disk work
 * done as jobs on one background lane. `written_` ties `keep` to `forget`: it lists the files this
 * run created, and being shared it outlives the object while a job holds it. It has no lock and
 * relies on the lane to run one job at a time, in order.
 */
#include "App/Editor/KeptEdits.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Base/NewFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/BackingScale.h"
#include "Imaging/ImageExporter.h"

namespace pictrove {

namespace {

// Looks at the link itself, so a name held by a dangling link still counts as taken.
bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

void KeptEdits::keep(std::vector<Edit> edits) {
  if (edits.empty() || paths_.stateFolder.empty()) return;
  Background::run(Background::lane(lane), [edits = std::move(edits), folder = folder(), written = written_] {
    if (PrivateDirectory::ensure(folder)) return;
    for (const Edit& edit : edits) {
      auto encoded = ImageExporter::encode(edit.image, ImageFormat::png, 1, edit.scale);
      const auto* bytes = std::get_if<QByteArray>(&encoded);
      if (bytes == nullptr) continue;
      // Picked after the previous picture is on disk, so two edits of the same name get different
      // files.
      const std::filesystem::path file = OutputNaming::uniqueURL(folder, edit.name, "png", exists);
      if (!NewFile::create(file, [bytes](int fd) { return NewFile::writeAll(fd, bytes->constData(), std::size_t(bytes->size())); },
                           0600))
        written->push_back(file);
    }
  });
}

// Emptying the list as it is read means a second call removes nothing; files left by an earlier
// run were not in it and stay.
void KeptEdits::forget() {
  Background::run(Background::lane(lane), [written = written_] {
    for (const std::filesystem::path& file : std::exchange(*written, {})) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  });
}

void KeptEdits::takeLeft(std::function<void(std::vector<Edit>)> found) {
  if (paths_.stateFolder.empty()) return found({});
  Background::run(
      Background::lane(lane), owner_,
      [folder = folder()] {
        std::vector<std::filesystem::path> files;
        // With the error code, a missing folder gives an empty walk instead of an exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
          if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
              FilePath::extension(entry.path().filename().string()) == "png" &&
              !NewFile::isTemporaryName(entry.path().filename().string()))
            files.push_back(entry.path());
        // Directory order is unspecified; sorting makes the windows reopen in path order.
        std::sort(files.begin(), files.end());
        std::vector<Edit> edits;
        for (const std::filesystem::path& file : files) {
          auto image = ImageExporter::load(file);
          // One that can't be read stays where it is, for the person to find.
          if (!image) continue;
          edits.push_back({*image, BackingScale::of(*image), FilePath::stem(file.filename().string())});
          // Removed once its picture is in memory, so the next start does not open it again.
          std::filesystem::remove(file, error);
        }
        return edits;
      },
      std::move(found));
}

}  // namespace pictrove
