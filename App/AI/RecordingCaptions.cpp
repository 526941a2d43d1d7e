/*
 * Turns a recording's speech into a caption file beside it, or into a transcript on the clipboard.
 * Transcribing and reading files happen on the worker pool, while results are handled on this
 * object's thread, the only one to touch written_. A caption file written here is remembered
 * there, so that copyTranscript() can try it before transcribing again.
 */
#include "App/AI/RecordingCaptions.h"

#include "Core/AI/CaptionFileChoice.h"
#include "Core/AI/CaptionFormatter.h"
#include "Core/Base/SmallFile.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/ImageExporter.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

std::string fileName(const std::filesystem::path& path) { return path.filename().string(); }

// Far more than the captions of a day of speech.
constexpr std::size_t maxCaptionBytes = 32 << 20;

std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& file) {
  // With an error code the call doesn't throw; a file that is missing or can't be read simply has
  // no time.
  std::error_code error;
  auto time = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return time;
}

}  // namespace

RecordingCaptions::RecordingCaptions(std::shared_ptr<const SpeechTranscriber> transcriber, Hooks hooks,
                                     QObject* parent)
    : QObject(parent), transcriber_(std::move(transcriber)), hooks_(std::move(hooks)) {}

// Knows only what this object wrote itself, and doesn't check that the file is still there.
std::optional<std::filesystem::path> RecordingCaptions::captionsWritten(const std::filesystem::path& recording) const {
  auto it = written_.find(recording);
  if (it == written_.end()) return std::nullopt;
  return it->second;
}

void RecordingCaptions::transcribe(const std::filesystem::path& recording, Done done) {
  // Whether it has sound is asked on the worker too: opening a movie may be slow.
  Background::run(
      Background::pool(), this,
      [transcriber = transcriber_, recording] { return transcriber->transcribe(recording); },
      [this, recording, done = std::move(done)](SpeechTranscriber::Result result) {
        // Runs before the signal, so whoever hears finished() finds the captions already written
        // or the transcript already copied.
        done(result);
        Q_EMIT finished(QString::fromStdString(recording.string()));
      });
}

void RecordingCaptions::recordingFinished(const std::filesystem::path& recording) {
  // With captions switched off, not even finished() is sent. When transcription can't run it is
  // sent below, since no job will follow to send it.
  if (!hooks_.preferences().captions) return;
  if (!hooks_.canRun()) {
    Q_EMIT finished(QString::fromStdString(recording.string()));
    return;
  }
  transcribe(recording, [this, recording](const SpeechTranscriber::Result& result) {
    writeCaptions(recording, result);
  });
}

void RecordingCaptions::writeCaptions(const std::filesystem::path& recording, const SpeechTranscriber::Result& result) {
  const std::string failure = "Couldn't write captions for " + fileName(recording) + ": ";
  if (result.error) {
    // A recording without sound simply gets no captions.
    if (result.error->kind != TranscriptionError::Kind::noSound) hooks_.problem(failure + result.error->message());
    return;
  }
  // Sound without any recognized speech leaves no file and reports no problem.
  if (result.cues.empty()) return;
  const CaptionFormat format = hooks_.preferences().captionFormat;
  const std::filesystem::path file = OutputNaming::uniqueURL(
      recording.parent_path(), recording.stem().string(), fileExtension(format),
      [](const std::filesystem::path& p) {
        // Looks at the link itself, so a link to a missing file still counts as a taken name. So
        // does a path whose state can't be read, because only not_found frees a name.
        std::error_code error;
        return std::filesystem::symlink_status(p, error).type() != std::filesystem::file_type::not_found;
      });
  const std::string text = CaptionFormatter::file(result.cues, format);
  if (auto error = ImageExporter::writeNew(QByteArray::fromStdString(text), file)) {
    hooks_.problem(failure + ImageExporter::message(*error));
    return;
  }
  // Reached only after a successful write, so a failed one is never offered to copyTranscript().
  written_[recording] = file;
  // The only hook that may be left unset; the others are called without a check.
  if (hooks_.index) hooks_.index(recording, CaptionFormatter::transcript(result.cues));
}

void RecordingCaptions::copyTranscript(const std::filesystem::path& recording) {
  const auto remembered = captionsWritten(recording);
  // The caption file is looked for and read off the GUI thread, and only a
  // regular file of sensible size: a pipe or a huge file is no caption file.
  Background::run(
      Background::pool(), this,
      [recording, remembered] {
        // Stays empty when no caption file is found or it can't be read, which leads to
        // transcribing. A file that yields no words gives an empty string instead, which counts as
        // found and ends in a beep.
        std::optional<std::string> transcript;
        if (auto file = CaptionFileChoice::captionFile(recording, remembered, modified))
          if (auto contents = SmallFile::read(*file, maxCaptionBytes))
            transcript = CaptionFormatter::transcript(*contents);
        return transcript;
      },
      [this, recording](std::optional<std::string> transcript) { copyTranscript(recording, transcript); });
}

void RecordingCaptions::copyTranscript(const std::filesystem::path& recording,
                                       const std::optional<std::string>& fromCaptions) {
  if (fromCaptions) {
    copy(*fromCaptions);
    Q_EMIT finished(QString::fromStdString(recording.string()));
    return;
  }
  // transcribe() sends finished() itself, so only the branch above has to. Here a recording
  // without sound is reported like any other error, since the person asked for the transcript,
  // while writeCaptions() passes over it.
  transcribe(recording, [this](const SpeechTranscriber::Result& result) {
    if (result.error) {
      hooks_.present(result.error->message());
      return;
    }
    copy(CaptionFormatter::transcript(result.cues));
  });
}

void RecordingCaptions::copy(const std::string& transcript) {
  if (transcript.empty()) hooks_.beep();
  else hooks_.copy(transcript);
}

}  // namespace pictrove
