/*
 * Makes a file from a recording and gives it a free name in the recording's folder. The three
 * functions share one loop: look for a free name, try to take it, and look again if somebody else
 * took it in between, giving up with `taken` after 100 rounds. They differ in when the name is
 * taken. A GIF is exported straight to its name, an MP4 is encoded in a scratch folder first and
 * then moved, and a trimmed copy reserves its name with a file that the finished cut replaces.
 */
#include "Recording/RecordingOutputs.h"

#include <sys/stat.h>

#include "Core/Base/FileMode.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Uuid.h"
#include "Core/Recording/RecordingPlan.h"
#include "Core/Recording/RecordingTrim.h"
#include "Core/Settings/OutputNaming.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Recording/RecordingCompressor.h"
#include "Recording/RecordingTrimmer.h"
#include "Recording/ReservedFile.h"

namespace pictrove::RecordingOutputs {

namespace {

// Names taken by others between looking and creating are skipped this often.
constexpr int attempts = 100;

// Looks at the link itself rather than its target, so a dangling symbolic link also counts as a
// taken name. The answer is only a proposal: the name can be gone by the time the caller creates
// the file, hence the loops below.
std::filesystem::path freeName(const std::filesystem::path& folder, const std::string& base, std::string_view extension) {
  return OutputNaming::uniqueURL(folder, base, extension, [](const std::filesystem::path& p) {
    std::error_code e;
    return std::filesystem::exists(std::filesystem::symlink_status(p, e));
  });
}

// Answers 0 when the file can't be examined, so a finished export is still reported as written.
std::int64_t sizeOf(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::string stem(const std::filesystem::path& file) { return file.stem().string(); }

const Failure taken{"A file with that name already exists.", false};

}  // namespace

Outcome gif(const std::filesystem::path& recording, GIFPreset preset, const Progress& progress, std::stop_token stop) {
  std::string base = fileBaseName(preset, stem(recording));
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::filesystem::path destination = freeName(recording.parent_path(), base, "gif");
    auto outcome = GIFExporter::exportGIF(recording, destination, preset, progress, stop);
    if (auto* result = std::get_if<GIFExporter::Result>(&outcome))
      return Written{result->url, result->width, result->height, result->bytes};
    const GIFExportError& error = std::get<GIFExportError>(outcome);
    // Only a taken name is worth another round. Other errors, a cancellation among them, end the
    // export at once.
    if (error.kind == GIFExportError::Kind::destinationExists) continue;
    return Failure{error.message(), error.kind == GIFExportError::Kind::cancelled};
  }
  return taken;
}

Outcome mp4(const std::filesystem::path& recording, VideoPreset preset, const std::filesystem::path& scratch,
            const Progress& progress, std::stop_token stop) {
  std::filesystem::path folder = scratch / Uuid::random().string();
  // Set up before the folder is created, so each return from here on removes it, even when
  // creating it fails halfway. remove_all doesn't treat a missing path as an error, and the error
  // code keeps file system errors from throwing out of the destructor.
  struct RemoveFolder {
    std::filesystem::path path;
    ~RemoveFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeFolder{folder};
  std::error_code error;
  error = PrivateDirectory::makeMissing(folder);
  if (error) return Failure{error.message(), false};
  auto compressed = RecordingCompressor::exportMovie(recording, preset, folder, "Export.mp4", progress, stop);
  if (auto* failure = std::get_if<engine::EngineFailure>(&compressed))
    return Failure{failure->message(), failure->isCancelled()};
  // A stop that came as the encoder finished still leaves nothing behind.
  if (stop.stop_requested()) return Failure{"The export was stopped.", true};
  const auto& result = std::get<RecordingCompressor::Result>(compressed);
  std::string base = fileBaseName(preset, stem(recording));
  // The movie is already encoded, so a taken name costs only another move and not another
  // encoding.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::filesystem::path destination = freeName(recording.parent_path(), base, RecordingPlan::fileExtension);
    FileMove::Outcome moved = FileMove::withoutReplacing(result.url, destination);
    if (moved.error == std::errc::file_exists) continue;
    if (moved.error) return Failure{moved.error.message(), false};
    // Encoded privately; beside the recording it is the person's.
    FileMode::makeKept(destination);
    // The size is read from the file at its final place, the width and height come from the
    // compressor's result.
    return Written{destination, result.width, result.height, sizeOf(destination)};
  }
  return taken;
}

Outcome trimmed(const std::filesystem::path& recording, double start, double end) {
  std::filesystem::path folder = recording.parent_path();
  std::string base = RecordingTrim::trimmedBaseName(recording.string());
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // Creating the file claims the name before the cut starts, so a second run at the same time
    // moves on to the next name.
    auto reserved = ReservedFile::create(freeName(folder, base, RecordingPlan::fileExtension));
    if (auto* refused = std::get_if<std::error_code>(&reserved)) {
      if (*refused == std::errc::file_exists) continue;
      return Failure{refused->message(), false};
    }
    ReservedFile& file = std::get<ReservedFile>(reserved);
    file.close();
    // The cut goes to a hidden name of its own and then over the reserved file.
    std::filesystem::path cut = folder / ("." + file.path().filename().string() + "." + Uuid::random().string() + ".mp4");
    // trim refuses a destination that exists, so the cut can't go straight to the reserved file.
    // For "Demo trimmed.mp4" it goes to ".Demo trimmed.mp4.<uuid>.mp4" in the same folder.
    auto outcome = RecordingTrimmer::trim(recording, start, end, cut);
    if (auto* failure = std::get_if<RecordingTrimmer::TrimError>(&outcome)) {
      file.discard();
      return Failure{failure->message(), false};
    }
    // When the replacement fails there are two files to clear away, the finished cut and the empty
    // reservation.
    if (std::error_code moved = file.replaceWith(cut)) {
      std::error_code ignored;
      std::filesystem::remove(cut, ignored);
      file.discard();
      return Failure{moved.message(), false};
    }
    // The trim has succeeded by now, so a failed inspection doesn't turn it into a failure; the
    // size then keeps its default. The sides reported are those after rotation, as inspect swaps
    // them.
    auto inspected = RecordingTrimmer::inspect(file.path());
    Size size;
    if (auto* facts = std::get_if<RecordingTrimmer::Inspection>(&inspected)) size = facts->size;
    return Written{file.path(), static_cast<std::int64_t>(size.width), static_cast<std::int64_t>(size.height),
                   sizeOf(file.path())};
  }
  return taken;
}

}  // namespace pictrove::RecordingOutputs
