/*
 * Exports a movie as a GIF by decoding one picture per planned time and encoding it straight away.
 * The preset overload first inspects the source for its frame rate and then calls the overload
 * with options, which does the work. That one checks the destination, opens the movie and plans
 * size, times and delays before it creates the file, so a failure up to there leaves no file
 * behind. Decoding and encoding run inside the callback given to NewFile::create.
 */
#include "Recording/GIFExporter.h"

#include <sys/stat.h>

#include "Core/Base/NewFile.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Recording/GIFFrames.h"
#include "Imaging/GifEncoder.h"
#include "Recording/MovieFrames.h"
#include "Recording/RecordingTrimmer.h"

namespace pictrove::GIFExporter {

namespace {

GIFExportError failed(std::string reason) { return {GIFExportError::Kind::failed, std::move(reason)}; }

}  // namespace

Options options(GIFPreset preset, std::optional<double> sourceFrameRate) {
  return {frameRate(preset, sourceFrameRate), longSide(preset)};
}

std::variant<Result, GIFExportError> exportGIF(const std::filesystem::path& source,
                                               const std::filesystem::path& destination, GIFPreset preset,
                                               const Progress& progress, std::stop_token stop) {
  auto inspected = RecordingTrimmer::inspect(source);
  if (auto* error = std::get_if<RecordingTrimmer::TrimError>(&inspected)) return failed(error->message());
  return exportGIF(source, destination, options(preset, std::get<RecordingTrimmer::Inspection>(inspected).frameRate),
                   progress, stop);
}

std::variant<Result, GIFExportError> exportGIF(const std::filesystem::path& source,
                                               const std::filesystem::path& destination, const Options& options,
                                               const Progress& progress, std::stop_token stop) {
  std::error_code error;
  // symlink_status doesn't follow links, so a dangling link counts as a taken name too. This early
  // look saves the decoding; a name taken later shows up as file_exists from the create below.
  if (std::filesystem::exists(std::filesystem::symlink_status(destination, error)))
    return GIFExportError{GIFExportError::Kind::destinationExists, {}};
  auto opened = MovieFrames::open(source);
  if (auto* failure = std::get_if<MovieFrames::Failure>(&opened)) {
    if (failure->kind == MovieFrames::OpenError::noVideo) return GIFExportError{GIFExportError::Kind::noVideo, {}};
    return failed(failure->reason);
  }
  // `opened` keeps ownership, so the reader lives until the callback below is done with it.
  MovieFrames& frames = *std::get<std::unique_ptr<MovieFrames>>(opened);
  OutputSize size = GIFFrames::outputSize(frames.shownSize(), options.maximumLongSide);
  // GIF stores width and height in 16 bits each, so 65535 is the largest side it can state.
  if (size.width > 0xffff || size.height > 0xffff) return GIFExportError{GIFExportError::Kind::encodeFailed, {}};
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  // Times are seconds into the movie, and each has its delay at the same index.
  std::vector<double> times = GIFFrames::frameTimes(frames.duration(), options.frameRate);
  std::vector<int> delays = GIFFrames::delays(times.size(), options.frameRate);

  if (!destination.parent_path().empty()) {
    error = PrivateDirectory::makeMissing(destination.parent_path());
    if (error) return failed(error.message());
  }
  // Written under no name or a hidden one, and named only once whole: a
  // reader never finds half a GIF, and a name taken meanwhile stays as it was.
  std::optional<GIFExportError> failure;
  std::error_code written = NewFile::create(destination, [&](int fd) -> std::error_code {
    // Should the callback run again, no reason from an earlier run is left over.
    failure.reset();
    // The callback can return only an error code, so the real reason is left in `failure` and the
    // code merely makes the create fail.
    auto stopWith = [&failure](GIFExportError why) {
      failure = std::move(why);
      return std::make_error_code(std::errc::operation_canceled);
    };
    GifEncoder::Writer writer(fd, width, height);
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (stop.stop_requested()) return stopWith({GIFExportError::Kind::cancelled, {}});
      std::optional<QImage> picture = frames.at(times[i], width, height);
      if (!picture) return stopWith(failed("A picture of the recording couldn't be decoded."));
      if (!writer.add(*picture, delays[i])) return stopWith({GIFExportError::Kind::encodeFailed, {}});
      // Four frames report 0.25, 0.5, 0.75 and 1; the 1 comes before the writer has finished the
      // file.
      if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(times.size()));
    }
    // Catches a stop asked for during the last frame, which the check in the loop no longer sees.
    if (stop.stop_requested()) return stopWith({GIFExportError::Kind::cancelled, {}});
    if (!writer.finish()) return stopWith({GIFExportError::Kind::encodeFailed, {}});
    return {};
  });
  if (failure) return *failure;
  if (written == std::errc::file_exists) return GIFExportError{GIFExportError::Kind::destinationExists, {}};
  if (written) return failed(written.message());

  struct stat info {};
  // The GIF is already in place here, so an unreadable size gives 0 rather than an error.
  std::int64_t bytes = ::stat(destination.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
  return Result{destination, static_cast<std::int64_t>(times.size()), size.width, size.height, bytes};
}

}  // namespace pictrove::GIFExporter
