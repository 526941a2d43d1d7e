#pragma once
// The application's one owner of repro steps: logs clicks and shortcuts
// while a recording runs, writes the log beside the finished recording,
// makes the log follow its recording, and opens the repro window.
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "App/Recording/RecordingTarget.h"
#include "Core/AI/CaptionCue.h"
#include "Core/History/HistoryEntry.h"
#include "Core/Repro/ReproLog.h"

namespace pictrove {

class RecordingService;
class ReproInput;
class ReproRecorder;
class ReproSession;
class ReproWindow;

class ReproController final : public QObject {
 public:
  // Holds the session's accessibility on while logging.
  static constexpr const char* accessibilityUser = "reproSteps";
  // Sidecars and caption files larger than this are not ours to read.
  static constexpr std::size_t readCap = 16 * 1024 * 1024;

  // `makeInput` gives the presses of the desktop; null logs nothing.
  ReproController(RecordingService& service, std::function<std::unique_ptr<ReproInput>()> makeInput);
  ~ReproController() override;

  // The stage's calls around one recording.
  void recordingWillStart(const RecordingTarget& target);
  void recordingDidEnd();
  // The recording's final file (or where it was kept when it couldn't be
  // saved): the log goes beside it.
  void recordingFinished(const std::filesystem::path& file);

  ReproRecorder* recorder() const { return recorder_.get(); }
  const std::optional<ReproLog>& pending() const { return pending_; }

  std::optional<std::filesystem::path> sidecar(const std::filesystem::path& file) const;
  // Beside the entry's file, else beside its history copy.
  std::optional<std::filesystem::path> sidecar(const HistoryEntry& entry) const;

  // Moves or copies the first recording's sidecar to the second's place,
  // never over an existing file; failures stay quiet.
  static void carrySidecar(const std::filesystem::path& from, const std::filesystem::path& to, bool move);
  static void removeSidecar(const std::filesystem::path& recording);
  // The cues of the first caption file beside the recording (.vtt, then .srt)
  // that reads as UTF-8.
  static std::vector<CaptionCue> captions(const std::filesystem::path& recording);
  // The recording's length in seconds; none when it isn't a readable movie.
  static std::optional<double> duration(const std::filesystem::path& recording);

  // Opens the repro window of the recording, or says why there are no steps.
  void show(const std::filesystem::path& file);
  // The window's state of a recording already opened; none before.
  ReproSession* session(const std::filesystem::path& file) const;

  // The alert for a recording without steps; true when the person chose
  // "Open Settings". Tests answer it themselves.
  std::function<bool(const std::string& message, const std::string& informative, bool offerSettings)> askNoSteps;

 private:
  RecordingService& service_;
  std::function<std::unique_ptr<ReproInput>()> makeInput_;
  std::unique_ptr<ReproRecorder> recorder_;
  std::unique_ptr<ReproInput> input_;
  std::optional<ReproLog> pending_;
  // One window per recording path, kept for the rest of the run.
  std::map<std::string, std::unique_ptr<ReproWindow>> windows_;
};

}  // namespace pictrove
