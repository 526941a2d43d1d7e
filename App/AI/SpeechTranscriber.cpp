/*
 * Turns a recording's sound into caption cues in a chain where each step can end the work with an
 * error in the Result. transcribe() checks the language and model, then the sound track, makes a
 * folder of its own, extracts the audio there, recognizes it and builds cues from the timed words.
 * The cheap checks come first, so a recording that can't be transcribed leaves no folder behind.
 */
#include "App/AI/SpeechTranscriber.h"

#include "Core/AI/CaptionBuilder.h"
#include "Core/AI/SpeechWords.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Uuid.h"
#include "Recording/SpeechAudio.h"

namespace pictrove {

namespace {

// Removes a transcription's folder on every way out.
class FolderGuard {
 public:
  // Takes charge of a folder that already exists; the destructor deletes it with everything in it.
  explicit FolderGuard(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~FolderGuard() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw a filesystem
    // error while a transcription returns.
    std::filesystem::remove_all(folder_, ignored);
  }
  // A copy would delete the folder while the other guard's owner still works in it.
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace

SpeechTranscriber::SpeechTranscriber(TranscriptsFolder folder, std::filesystem::path model)
    : folder_(std::move(folder)), model_(std::move(model)) {}

std::string SpeechTranscriber::languageName(const QLocale& locale) {
  QString name = locale.nativeLanguageName();
  // Tried only when Qt has no native name, and not for AnyLanguage, which is no real language; the
  // last resort is the locale's identifier, such as "fr_FR".
  if (name.isEmpty() && locale.language() != QLocale::AnyLanguage) name = QLocale::languageToString(locale.language());
  if (name.isEmpty()) name = locale.name();
  return name.toStdString();
}

ProviderAvailability SpeechTranscriber::availability() const {
  // The default locale is read on each call, as is the model's presence, so a change to either
  // shows at the next call.
  const QLocale locale;
  return SpeechWords::availability(SpeechRecognizer::isInstalled(model_), locale.name().toStdString(),
                                   languageName(locale));
}

bool SpeechTranscriber::hasSound(const std::filesystem::path& file) { return SpeechAudio::hasSound(file); }

SpeechTranscriber::Result SpeechTranscriber::transcribe(const std::filesystem::path& recording) const {
  Result result;
  // The language is settled before the recording is touched.
  const ProviderAvailability available = availability();
  if (!available.isUsable()) {
    // Any reason other than an unsupported language is reported as the missing model.
    result.error = available.reason.kind == ProviderUnavailableReason::Kind::languageNotSupported
                       ? TranscriptionError::languageNotSupported(available.reason.text)
                       : TranscriptionError::failed("The English speech model isn't installed.");
    return result;
  }
  if (!hasSound(recording)) {
    result.error = TranscriptionError::noSound();
    return result;
  }
  std::error_code error;
  const std::filesystem::path transcripts = folder_(error);
  if (error) {
    result.error = TranscriptionError::failed(error.message());
    return result;
  }
  // The random name keeps transcriptions that run at the same time out of each other's files.
  const std::filesystem::path folder = transcripts / Uuid::random().string();
  if ((error = PrivateDirectory::makeNew(folder))) {
    result.error = TranscriptionError::failed(error == std::errc::file_exists ? "The transcription folder exists already."
                                                                               : error.message());
    return result;
  }
  // Set up only after makeNew has succeeded, so a folder that existed already isn't deleted. It
  // must stay alive until the samples have been read from the WAV file.
  FolderGuard guard(folder);

  const std::filesystem::path audio = folder / "Audio.wav";
  const SpeechAudio::Extraction extraction = SpeechAudio::extract(recording, audio);
  // Extraction can still find no sound after the earlier check passed, and gives the same error as
  // that check.
  if (extraction.outcome == SpeechAudio::Extraction::Outcome::noSound) {
    result.error = TranscriptionError::noSound();
    return result;
  }
  if (extraction.outcome == SpeechAudio::Extraction::Outcome::failed) {
    result.error = TranscriptionError::failed(extraction.reason);
    return result;
  }
  const auto samples = SpeechAudio::readWav(audio);
  if (!samples) {
    result.error = TranscriptionError::failed("The recording's sound can't be read.");
    return result;
  }
  SpeechRecognizer::Recognition recognition = SpeechRecognizer::recognize(*samples, model_);
  if (recognition.error) {
    result.error = TranscriptionError::failed(*recognition.error);
    return result;
  }
  // No recognized speech is no error: the cues may be empty while the error stays unset.
  result.cues = CaptionBuilder::cues(SpeechWords::timedWords(recognition.segments));
  return result;
}

}  // namespace pictrove
