/*
 * Asks for a target size and sends the file to the compressor for its kind. ask first turns away
 * recordings that can't be compressed as videos, then opens the question with the size from
 * offered. Accepting stores the size under the kind's key, where offered finds it next time, and
 * calls compress. The question doesn't block, so ask returns before there is an answer.
 */
#include "App/Compression/CompressToSize.h"

#include <algorithm>

#include <QObject>

#include "App/Compression/CompressSizeQuestion.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Notch/NotchHUDController.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "CompressionEngine/Core/DestinationPreset.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Core/QuickAccess/NotchDrop.h"

namespace pictrove {

// screenshots_ is built from uses_, not from the moved-from argument, so uses_ must stay declared
// before it.
CompressToSize::CompressToSize(Uses uses) : uses_(std::move(uses)), screenshots_(uses_.screenshots) {}

// The question has no parent to delete it. Once it has closed and deleted itself, the guarded
// pointer is null and this does nothing.
CompressToSize::~CompressToSize() { delete question_.data(); }

std::int64_t CompressToSize::offered(CaptureKind kind, std::optional<std::int64_t> fileBytes) const {
  const char* key = kind == CaptureKind::screenshot ? screenshotKey : recordingKey;
  std::optional<std::int64_t> size = uses_.defaults.intValue(key);
  // A missing, zero or negative stored size counts as no earlier choice.
  if (!size || *size <= 0)
    size = kind == CaptureKind::recording ? NotchDrop::compression(uses_.state.preferences().recording).targetBytes
                                          : engine::DestinationPreset::defaultImageLimit;
  // With the file's size unknown there is nothing to compare, so the size stands.
  if (!fileBytes || *size < *fileBytes) return *size;
  // A size the file already fits would make nothing: the largest place's
  // size below the file's own, else half of it.
  const auto& places = kind == CaptureKind::screenshot ? engine::DestinationPreset::imageDefaults()
                                                       : engine::DestinationPreset::defaults();
  std::optional<std::int64_t> below;
  for (const engine::DestinationPreset& place : places)
    if (place.maximumBytes < *fileBytes && (!below || place.maximumBytes > *below)) below = place.maximumBytes;
  // Rounded down to 10,000 bytes, the 0.01 MB the question's box can show: 3,456,789 halves to
  // 1,728,394 and gives 1,720,000.
  const std::int64_t half = *fileBytes / 2 / 10000 * 10000;
  return std::max(below.value_or(half), CompressSizeQuestion::smallest(kind));
}

void CompressToSize::ask(const CaptureItem& item) {
  const std::string name = FilePath::lastComponent(item.url.string());
  // Save GIF's files are recordings in the history too, but an animated
  // picture: the person is told why nothing happens.
  if (item.kind == CaptureKind::recording && NotchDrop::action(FilePath::extension(name)) != DroppedFileAction::compress) {
    QString why =
        QObject::tr("Compress to Size makes videos smaller, and %1 isn't a video.").arg(QString::fromStdString(name));
    if (Unicode::lowercased(FilePath::extension(name)) == "gif")
      why = QObject::tr("Compress to Size makes videos smaller, and %1 is a GIF. For a smaller GIF, pick a smaller GIF "
                        "size in Settings, Recording, and use Save GIF on the recording again.")
                .arg(QString::fromStdString(name));
    uses_.present(why.toStdString());
    return;
  }
  // A size that can't be read leaves bytes empty, and the question then leaves out how big the
  // file is now.
  std::error_code error;
  const auto size = std::filesystem::file_size(item.url, error);
  std::optional<std::int64_t> bytes;
  if (!error) bytes = std::int64_t(size);
  delete question_.data();
  question_ = new CompressSizeQuestion(QString::fromStdString(name), bytes, item.kind, offered(item.kind, bytes));
  // The item is captured by value, as the caller's may be gone when the person answers.
  connect(question_, &QDialog::accepted, this, [this, item, question = question_] {
    const std::int64_t chosen = question->bytes();
    uses_.defaults.setValue(item.kind == CaptureKind::screenshot ? screenshotKey : recordingKey, Json(chosen));
    compress(item, chosen);
  });
  question_->open();
  question_->raise();
  question_->activateWindow();
}

void CompressToSize::compress(const CaptureItem& item, std::int64_t bytes) {
  if (item.kind == CaptureKind::screenshot) return screenshots_.compress(item.url, bytes);
  // In the notch's queue, so that it shows there as a dropped video does.
  if (NotchHUDController* notch = uses_.windows.notch) notch->drops().handle(item.url, bytes);
  else if (uses_.beep) uses_.beep();
}

}  // namespace pictrove
