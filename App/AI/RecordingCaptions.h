#pragma once
// Caption files beside finished recordings, and Copy Transcript. Speech is
// decoded and caption files are read off the GUI thread. The caption file
// written for each recording is remembered, so Copy Transcript never reads
// captions left by another recording of the same name.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "App/AI/SpeechTranscriber.h"
#include "Core/AI/AIPreferences.h"

namespace pictrove {

class RecordingCaptions final : public QObject {
  Q_OBJECT

 public:
  // What the captions reach of the rest of the application.
  struct Hooks {
    std::function<AIPreferences()> preferences;
    // Whether the captions feature can run now (its switch and speech to text).
    std::function<bool()> canRun;
    // Background work's one sentence for the AI settings.
    std::function<void(const std::string& sentence)> problem;
    // The recording's spoken text for the search index.
    std::function<void(const std::filesystem::path& recording, const std::string& transcript)> index;
    std::function<void(const std::string& text)> copy;
    std::function<void()> beep;
    // The application's error alert.
    std::function<void(const std::string& sentence)> present;
  };

  RecordingCaptions(std::shared_ptr<const SpeechTranscriber> transcriber, Hooks hooks, QObject* parent = nullptr);

  // A recording has just been written: its speech becomes a caption file
  // beside it, in the format the AI settings name, when captions can run and
  // it has sound.
  void recordingFinished(const std::filesystem::path& recording);
  // The recording's plain transcript onto the clipboard, from its caption
  // file when there is one, else transcribed now; the beep when it is empty.
  void copyTranscript(const std::filesystem::path& recording);

  // The caption file written for the recording since the start.
  std::optional<std::filesystem::path> captionsWritten(const std::filesystem::path& recording) const;

 Q_SIGNALS:
  // One recordingFinished or copyTranscript has done all it will do.
  void finished(const QString& recording);

 private:
  using Done = std::function<void(SpeechTranscriber::Result)>;
  // Transcribes on a worker thread and hands the result back on this one.
  void transcribe(const std::filesystem::path& recording, Done done);
  void writeCaptions(const std::filesystem::path& recording, const SpeechTranscriber::Result& result);
  // The transcript read from the recording's captions, or none: transcribed now.
  void copyTranscript(const std::filesystem::path& recording, const std::optional<std::string>& fromCaptions);
  void copy(const std::string& transcript);

  std::shared_ptr<const SpeechTranscriber> transcriber_;
  Hooks hooks_;
  std::map<std::filesystem::path, std::filesystem::path> written_;
};

}  // namespace pictrove
