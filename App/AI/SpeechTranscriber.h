#pragma once
// Speech to text for recordings, on this computer: whether it can run, and a
// recording's sound turned into caption cues. The sound is decoded into
// "Pictrove Transcripts/<UUID>/Audio.wav" in the private temporary folder,
// which goes again when the transcription ends, however it ends.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QLocale>

#include "Core/AI/CaptionCue.h"
#include "Core/AI/ProviderAvailability.h"
#include "Core/AI/TranscriptionError.h"
#include "Recording/SpeechRecognizer.h"

namespace pictrove {

class SpeechTranscriber {
 public:
  // The folder that holds one folder per transcription, made when asked.
  using TranscriptsFolder = std::function<std::filesystem::path(std::error_code&)>;

  struct Result {
    std::vector<CaptionCue> cues;  // in time order; none when nothing was said
    std::optional<TranscriptionError> error;
  };

  explicit SpeechTranscriber(TranscriptsFolder folder,
                             std::filesystem::path model = SpeechRecognizer::defaultModel);

  // Available when the English model is installed and the current locale
  // speaks English; the locale's language is named when it doesn't.
  ProviderAvailability availability() const;

  // The language of `locale` as its own speakers name it; its identifier
  // when it has no name.
  static std::string languageName(const QLocale& locale);

  // Whether the file has a sound track; false for anything unreadable.
  static bool hasSound(const std::filesystem::path& file);

  // Blocks for the whole decoding: call it off the GUI thread.
  Result transcribe(const std::filesystem::path& recording) const;

 private:
  TranscriptsFolder folder_;
  std::filesystem::path model_;
};

}  // namespace pictrove
