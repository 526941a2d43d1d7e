/*
 * Sorts a dropped file by its extension and opens, queues or refuses it. Videos go through a loop:
 * drain() takes the next one, compress() shrinks it in a work folder of its own and moves the copy
 * to the save folder, and finish() removes the folder and schedules drain() again. Each way out of
 * compress() must reach finish(), or running_ stays true and the queue stops. current_ marks which
 * video a progress report belongs to.
 */
#include "App/Notch/NotchDropHandler.h"

#include <QCoreApplication>
#include <QTimer>

#include "App/Editor/EditorOpener.h"
#include "App/Notch/VideoCompressor.h"
#include "App/Recording/FinishedRecordings.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/Alerts.h"
#include "App/Capture/CaptureService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/FileMode.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/QuickAccess/NotchDrop.h"
#include "Core/Settings/OutputNaming.h"
#include "Core/Base/Uuid.h"
#include "Imaging/ImageExporter.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "Imaging/BackingScale.h"

namespace pictrove {

namespace {

constexpr double savedToastSeconds = 5;

std::string nameOf(const std::filesystem::path& file) { return FilePath::lastComponent(file.string()); }

std::string text(const char* source) { return QCoreApplication::translate("NotchDropHandler", source).toStdString(); }

// Looks at the link itself and not its target, so a dangling symbolic link still counts as a taken
// name. A path whose status can't be read counts as free.
bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

NotchDropHandler::NotchDropHandler(Uses uses, std::function<void(std::optional<double>)> onProgress)
    : uses_(std::move(uses)), onProgress_(std::move(onProgress)) {}

void NotchDropHandler::handle(const std::filesystem::path& file, std::optional<std::int64_t> targetBytes) {
  std::error_code error;
  // Folders are ruled out before the extension is looked at, so a folder named "clip.mp4" is
  // refused. The error_code overload returns false instead of throwing when the path can't be
  // examined.
  DroppedFileAction action = std::filesystem::is_directory(file, error)
                                 ? DroppedFileAction::unsupported
                                 : NotchDrop::action(FilePath::extension(nameOf(file)));
  if (action == DroppedFileAction::compress && compressor == nullptr) action = DroppedFileAction::unsupported;
  switch (action) {
    case DroppedFileAction::annotate: {
      auto image = ImageExporter::load(file);
      if (!image) {
        uses_.alerts.show(text("Pictrove couldn't open ") + nameOf(file), text("The file isn't an image it can read."));
        return;
      }
      // A new, unsaved document: the dropped file itself is never written.
      if (EditorOpener* editor = uses_.windows.editor)
        editor->open(*image, BackingScale::of(*image), std::nullopt, "", std::nullopt);
      return;
    }
    case DroppedFileAction::compress:
      queue_.push_back({file, targetBytes});
      if (!running_) {
        // Set at once and not when drain() runs, so a second video dropped before then joins the
        // queue without scheduling a second drain.
        running_ = true;
        QTimer::singleShot(0, this, [this] { drain(); });
      }
      return;
    case DroppedFileAction::unsupported:
      refuse(file);
      return;
  }
}

void NotchDropHandler::refuse(const std::filesystem::path& file) {
  uses_.alerts.show(text("Pictrove can't use ") + nameOf(file),
                       text("Drop an image to annotate it, or a video to compress it to the size limit in Recording "
                          "settings."));
}

void NotchDropHandler::drain() {
  running_ = true;
  if (queue_.empty()) {
    running_ = false;
    // Moves the count past the last video so its late reports no longer match. If that video had
    // token 3, the count is now 4 and a report carrying 3 is dropped.
    ++current_;
    if (onProgress_) onProgress_(std::nullopt);
    return;
  }
  // Copied out, because pop_front() destroys the element and compress() takes a reference.
  Queued video = queue_.front();
  queue_.pop_front();
  compress(video);
}

void NotchDropHandler::finish(const std::filesystem::path& workFolder) {
  std::error_code ignored;
  // The path is empty when the drops folder couldn't be had, and then there is nothing to remove.
  if (!workFolder.empty()) std::filesystem::remove_all(workFolder, ignored);
  // The next file starts from the event loop, not inside this one's callback.
  QTimer::singleShot(0, this, [this] { drain(); });
}

void NotchDropHandler::compress(const Queued& video) {
  const std::filesystem::path& file = video.file;
  std::uint64_t token = ++current_;
  if (onProgress_) onProgress_(0.0);
  RecordingPlan::PostProcessing settings = NotchDrop::compression(uses_.state.preferences().recording);
  // A limit given with the drop overrides the one from the preferences, and the closing notice
  // about a missed target names whichever was used.
  if (video.targetBytes) settings.targetBytes = *video.targetBytes;

  std::error_code error;
  std::filesystem::path drops = PrivateFolder::folder(uses_.paths.environment, "Pictrove Drops", error);
  std::filesystem::path work;
  if (!error) {
    // A random name gives each video its own folder, so finish() can delete it whole without
    // touching another video's files.
    work = drops / Uuid::random().string();
    error = PrivateDirectory::ensure(work);
  }
  if (error) uses_.capture.present(error.message());
  // Checked again because the compressor is a public pointer that may have been cleared while the
  // video waited. In that case the video is skipped without a message.
  if (error || compressor == nullptr) {
    finish(work);
    return;
  }

  auto progress = [this, token](double fraction) {
    // Reports arrive from the compressor's threads and may trail its end.
    QMetaObject::invokeMethod(
        this,
        [this, token, fraction] {
          if (running_ && token == current_ && onProgress_) onProgress_(fraction);
        },
        Qt::QueuedConnection);
  };
  compressor->compress(file, settings, work, "Compressed.mp4", progress,
                       [this, file, work, settings](VideoCompressor::Outcome outcome) {
    if (auto* failure = std::get_if<std::string>(&outcome)) {
      uses_.capture.present(*failure);
      finish(work);
      return;
    }
    const auto& result = std::get<VideoCompressor::Result>(outcome);
    // A "compressed" copy as large as the original helps nobody: none is written.
    std::error_code sizeError;
    const auto original = std::filesystem::file_size(file, sizeError);
    // The sign is tested before the cast, since a negative size would become a huge unsigned
    // number and look larger than the original. An equal size is refused too. If the original's
    // size can't be read, the comparison is skipped and the copy is kept.
    if (!sizeError && result.bytes >= 0 && std::uintmax_t(result.bytes) >= original) {
      uses_.alerts.show(text("About ") + nameOf(file),
                           text("A compressed copy wouldn't be smaller (") + ByteCountText::file(result.bytes) +
                               text(" against ") + ByteCountText::file(std::int64_t(original)) +
                               text("), so none was written."));
      finish(work);
      return;
    }
    std::filesystem::path folder =
        uses_.state.preferences().saveFolder(uses_.paths.saveFolders, CaptureKind::recording);
    std::error_code moveError;
    moveError = PrivateDirectory::makeMissing(folder);
    std::filesystem::path target;
    if (!moveError) {
      // The free name is only a finding of the moment; the move below refuses to replace a file
      // that has taken the name since.
      target = OutputNaming::uniqueURL(folder, NotchDrop::compressedBaseName(file),
                                       std::string(RecordingPlan::fileExtension), exists);
      // The compressed file sits in the work folder, which goes anyway.
      moveError = FileMove::withoutReplacing(result.file, target).error;
      // Made private in the work folder; in the save folder it is the person's.
      if (!moveError) FileMode::makeKept(target);
    }
    if (moveError) {
      uses_.capture.present(moveError.message());
      finish(work);
      return;
    }
    // Reported only after the move, so the recording is announced at its final path and not in the
    // work folder.
    uses_.recordings.recordingFinished(target, QSize(int(result.pixelWidth), int(result.pixelHeight)));
    // Made in the background: the person is told where it went.
    uses_.toast.showSaved(target, uses_.paths.home, QStringLiteral("film"), savedToastSeconds, [reveal = reveal, target] {
                            if (reveal) reveal(target);
                          });
    // Missing the limit isn't a failure: the copy is already saved, and this only explains why it
    // is larger than asked.
    if (!result.metTarget)
      uses_.alerts.show(text("About ") + nameOf(file),
                           text("The video is too long to fit in ") + ByteCountText::file(settings.targetBytes) +
                               text(", so the smallest copy (") + ByteCountText::file(result.bytes) + text(") was saved."));
    finish(work);
  });
}

}  // namespace pictrove
