#pragma once
// Compress to Size on a screenshot or a recording, from its card, the
// palette or the editor's subject: asks how small, the size chosen last for
// that kind offered first, then makes the smaller copy: a picture beside the
// screenshots, a video through the notch's queue. A GIF made from a
// recording is refused with why.
#include <cstdint>
#include <optional>
#include <filesystem>
#include <functional>
#include <string>

#include <QObject>
#include <QPointer>

#include "App/Capture/CaptureItem.h"
#include "App/Compression/CompressSizeQuestion.h"
#include "App/Compression/ScreenshotCompressor.h"

namespace pictrove {

class AppState;
class DefaultsStore;
struct ShellWindows;

class CompressToSize final : public QObject {
  Q_OBJECT

 public:
  struct Uses {
    AppState& state;
    // Keeps the size chosen last for each kind.
    DefaultsStore& defaults;
    // The notch, whose queue shrinks videos.
    const ShellWindows& windows;
    ScreenshotCompressor::Uses screenshots;
    // Says why nothing is made.
    std::function<void(const std::string&)> present;
    std::function<void()> beep;
  };

  static constexpr const char* screenshotKey = "compressToSize.screenshotBytes";
  static constexpr const char* recordingKey = "compressToSize.recordingBytes";

  explicit CompressToSize(Uses uses);
  ~CompressToSize() override;

  // Asks how small, then compresses; a new question takes the place of one
  // still open.
  void ask(const CaptureItem& item);
  // The size offered for a file of `kind` now `fileBytes` big: the one
  // chosen last, else the recording size limit of the settings for a video
  // and 5 MB for a picture; where the file is that small already, the
  // largest place's size below the file's, else half of the file.
  std::int64_t offered(CaptureKind kind, std::optional<std::int64_t> fileBytes) const;
  // The question on show, if any.
  CompressSizeQuestion* question() const { return question_; }

 private:
  void compress(const CaptureItem& item, std::int64_t bytes);

  Uses uses_;
  ScreenshotCompressor screenshots_;
  QPointer<CompressSizeQuestion> question_;
};

}  // namespace pictrove
