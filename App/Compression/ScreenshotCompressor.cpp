/*
 * Makes the smaller copy of a screenshot in the background and reports on it. compressed does the
 * file work on the pool and returns either a Written or a sentence for the person. compress
 * chooses the folder beforehand and, once the outcome is back, either presents the sentence or
 * adds the copy to the history and shows the notice. The worker uses no members: it gets its three
 * values by copy.
 */
#include "App/Compression/ScreenshotCompressor.h"

#include <variant>

#include "App/History/HistoryService.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "App/Shell/DesktopService.h"
#include "Background/Background.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Unicode.h"
#include "Core/QuickAccess/NotchDrop.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/AgentImageEdits.h"
#include "Imaging/BackingScale.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/ImagingError.h"

namespace pictrove {

namespace {

constexpr double savedToastSeconds = 5;

struct Written {
  std::filesystem::path file;
  std::int64_t bytes = 0;
  int width = 0;
  int height = 0;
};
using Outcome = std::variant<Written, std::string>;

// symlink_status doesn't follow links, so a link whose target is gone still counts as a taken
// name.
bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Loads, compresses, compares, then writes, and returns a sentence at the first step that fails.
// The copy is written last, so an earlier failure leaves no file behind.
Outcome compressed(const std::filesystem::path& source, const std::filesystem::path& folder, std::int64_t goal) {
  const std::string name = FilePath::lastComponent(source.string());
  auto loaded = ImageExporter::load(source);
  if (!loaded) return "Couldn't open " + name + ".";
  const std::string extension = Unicode::lowercased(FilePath::extension(name));
  const bool heic = extension == "heic" || extension == "heif";
  // An unreadable size isn't fatal: sourceBytes stays empty and the comparison with the source
  // below is skipped.
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(source, sizeError);
  std::optional<std::int64_t> sourceBytes;
  if (!sizeError) sourceBytes = static_cast<std::int64_t>(size);

  AgentImageEdits::Compressed copy;
  try {
    // The goal must fit an int. The size question's top of 2000 MB is 2,000,000,000, just under
    // the 32-bit limit of 2,147,483,647.
    copy = AgentImageEdits::compress(*loaded, heic ? ImageFormat::heic : ImageFormat::jpeg, BackingScale::of(*loaded),
                                     static_cast<int>(goal), std::nullopt, sourceBytes);
  } catch (const AgentUsageError&) {
    return name + " can't be made as small as " + ByteCountText::file(goal) + ".";
  } catch (const ImagingError& error) {
    return error.message();
  }
  // Checked before the folder is made, so a refused copy doesn't create one.
  if (sourceBytes)
    if (auto note = AgentEdits::copyNotSmaller(name, *sourceBytes, copy.data.size(), goal)) return *note;

  std::error_code folderError;
  folderError = PrivateDirectory::makeMissing(folder);
  if (folderError) return folderError.message();
  // The ending follows the format written, not the source's: a PNG's copy ends in jpg.
  const std::filesystem::path target =
      OutputNaming::uniqueURL(folder, NotchDrop::compressedBaseName(source), heic ? "heic" : "jpg", exists);
  if (auto error = ImageExporter::writeNew(copy.data, target)) return ImageExporter::message(*error);
  return Written{target, copy.data.size(), copy.width, copy.height};
}

}  // namespace

ScreenshotCompressor::ScreenshotCompressor(Uses uses) : uses_(std::move(uses)) {}

void ScreenshotCompressor::compress(const std::filesystem::path& screenshot, std::int64_t goal) {
  const CapturePreferences preferences = uses_.state.preferences();
  // Worked out here, so the worker never reads the settings.
  const std::filesystem::path folder = preferences.saveFolder(uses_.paths.saveFolders, CaptureKind::screenshot);
  Background::run(
      Background::pool(), this, [screenshot, folder, goal] { return compressed(screenshot, folder, goal); },
      [this](Outcome outcome) {
        if (auto* why = std::get_if<std::string>(&outcome)) {
          uses_.present(*why);
          return;
        }
        const auto& written = std::get<Written>(outcome);
        HistoryEntry entry;
        // The copy gets an id and a date of its own, as an entry separate from the original's.
        entry.id = Uuid::random();
        entry.path = written.file.string();
        entry.kind = CaptureKind::screenshot;
        entry.date = uses_.now();
        entry.pixelWidth = written.width;
        entry.pixelHeight = written.height;
        entry.bytes = written.bytes;
        uses_.history.remember(entry);
        DesktopService& desktop = uses_.desktop;
        // A copy of the path for the reveal action, which can run after the outcome is gone.
        const std::filesystem::path file = written.file;
        desktop.toast().showSaved(file, uses_.paths.home, QStringLiteral("arrow.down.right.and.arrow.up.left"),
                                  savedToastSeconds, [this, file] { uses_.desktop.reveal(file); });
      });
}

}  // namespace pictrove
