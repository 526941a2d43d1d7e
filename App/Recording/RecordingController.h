#pragma once
// The application's one screen recorder. Every surface that starts, pauses,
// resumes or stops a recording goes through it, and every surface that shows
// recording state watches it. A recording is written as part files in a
// private scratch folder, one part per stretch between pauses; when it ends
// the parts are joined, compressed when the settings ask, saved under the
// file-name pattern and handed to the recording service's delivery.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <QObject>
#include <QSize>

#include "App/Notch/NotchRecorder.h"
#include "App/Notch/VideoCompressor.h"
#include "App/Recording/RecordingError.h"
#include "App/Recording/RecordingTarget.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/Recording/RecordingClock.h"
#include "Core/Recording/RecordingPlan.h"
#include "Recording/PartWriter.h"
#include "Platform/Linux/Files/FileMove.h"

namespace pictrove {

class RecordingService;
class AudioSource;
class WarmAudioSource;
class FrameSource;

class RecordingController final : public QObject, public NotchRecorder {
  Q_OBJECT

 public:
  using Move = std::function<FileMove::Outcome(const std::filesystem::path& from, const std::filesystem::path& to)>;
  struct Services {
    std::function<std::unique_ptr<FrameSource>()> makeFrameSource;
    std::function<std::unique_ptr<AudioSource>()> makeAudioSource;
    // Shrinks a finished recording when the settings ask; never null.
    VideoCompressor* compressor = nullptr;
    // "Pictrove Recordings": a folder per recording, private, on disk.
    std::filesystem::path scratchRoot;
    // "Unsaved Recordings": what couldn't be saved, or was left by a crash.
    std::filesystem::path unsavedFolder;
    // Moves a finished file where it goes, replacing nothing; run off the
    // GUI thread.
    Move moveFile = FileMove::withoutReplacingInChild;
    // How the parts' bytes are written; null: straight to their files.
    PartWriter::Write writeParts = nullptr;
  };

  // The file names inside a recording's scratch folder.
  static constexpr const char* joinedName = "Recording.mp4";
  static constexpr const char* compressedName = "Compressed.mp4";
  static constexpr const char* lockName = "Recording.lock";
  // Where a file of the folder is being moved into the save folder, written
  // before that move: a start after a crash between the copy's naming and
  // the original's removal finishes it ("from", "to", "width", "height",
  // and "originalFollows" while the uncompressed file is still to go).
  static constexpr const char* movingName = "Moving.json";
  static std::string partName(std::size_t number) { return "Part " + std::to_string(number) + ".mp4"; }
  // Names a file that each area recording's start times are appended to.
  static constexpr const char* timesVariable = "PICTROVE_RECORDING_TIMES";

  RecordingController(RecordingService& service, Services services);
  ~RecordingController() override;

  // Observed state: `changed` (and NotchRecorder's `changed`) follows every
  // change of any of these.
  bool isRecording() const override { return isRecording_; }
  bool isPaused() const override { return isPaused_; }
  bool isStarting() const { return isStarting_; }
  bool isProcessing() const { return isProcessing_; }
  bool isCompressing() const { return isCompressing_; }
  std::optional<double> progress() const { return progress_; }
  const std::optional<std::string>& lastError() const { return lastError_; }
  std::optional<Date> startedAt() const { return startedAt_; }
  const std::optional<RecordingClock>& clock() const { return clock_; }

  // Seconds recorded up to `now`, pauses left out; 0 without a recording.
  double elapsed(Date now) const;
  double elapsed() const override;
  // When the running recording's first picture was taken, on the frames'
  // clock (FrameSource::now); none before it came, which may be a while
  // where the desktop asks the person first.
  std::optional<double> firstPicture() const;

  struct StartOptions {
    // An agent's clip: no sound whatever the settings say, settings untouched.
    bool withoutSound = false;
  };
  // Set by the agents from before their clip starts until it is answered: the
  // recording that ends meanwhile skips the trim step and the save folder's
  // copy and editor.
  bool agentClip = false;
  // Gets what a recording takes a while to open ready while the person picks
  // what to record: the media module, and the sound the settings ask for,
  // opened and running so that the recording starts with its first picture.
  // The next start takes them; `unprepare` lets them go unused.
  void prepare();
  void unprepare();

  // Where the desktop asks the person before it shares its screen, asks now
  // for what a recording of `target` takes, so that the question comes before
  // a countdown. `answered` on the GUI thread: none once the desktop shares it
  // (the next start of `target` records it at once; `unprepare` lets it go),
  // else the error, which `lastError` holds too. Elsewhere it answers at once.
  void share(const RecordingTarget& target, std::function<void(std::optional<RecordingError>)> answered);

  // Starts recording `target` at once; the error when it can't (busy while a
  // recording starts, runs or is being finished).
  std::optional<RecordingError> start(const RecordingTarget& target, StartOptions options);
  std::optional<RecordingError> start(const RecordingTarget& target) { return start(target, StartOptions()); }

  void pause() override;
  void resume() override;
  void stop() override;
  // Stops a running recording and calls `done` once the recording being
  // finished (this one or an earlier one) is saved or kept.
  void finishBeforeQuit(std::function<void()> done);

  // Run once when the recording ends, before it is finished; the stage
  // installs it to tear itself down.
  std::function<void()> onEnd;

  // Moves what a killed run left in the scratch folders into "Unsaved
  // Recordings", joined where the parts join, off the GUI thread; `done`
  // gets the files it kept.
  void recoverLeftovers(std::function<void(std::vector<std::filesystem::path>)> done = nullptr);

 Q_SIGNALS:
  void changed();

 private:
  struct Session;
  struct Finished;
  struct Placed;
  struct Ahead;
  struct Planned;
  // What a recording of `target` is with the settings as they are.
  std::variant<Planned, RecordingError> planFor(const RecordingTarget& target, StartOptions options) const;
  // The scratch folders this run made: never taken for a killed run's.
  class OwnFolders {
   public:
    void add(const std::filesystem::path& folder) {
      std::lock_guard lock(mutex_);
      folders_.insert(folder);
    }
    bool contains(const std::filesystem::path& folder) const {
      std::lock_guard lock(mutex_);
      return folders_.count(folder) > 0;
    }

   private:
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> folders_;
  };

  void end(bool streamStopped);
  void noteStartTimes(Session& session) const;
  void streamStopped(const std::string& reason, std::uint64_t sessionNumber);
  void firstPictureTaken(std::uint64_t sessionNumber, double taken);
  void finished(std::shared_ptr<Session> session, Finished outcome);
  void saveFinished(std::shared_ptr<Session> session);
  void save(std::shared_ptr<Session> session, std::function<void(std::optional<std::string> failure)> done);
  void saveWhole(std::shared_ptr<Session> session, const std::filesystem::path& recording,
                 std::function<void(std::optional<std::string>)> done);
  // Moves a compressed copy (and the original, when kept) into the save folder.
  void placeCompressed(std::shared_ptr<Session> session, const std::filesystem::path& recording,
                       const VideoCompressor::Result& result, std::function<void(std::optional<std::string>)> done);
  // Keeps a recording that couldn't be saved in "Unsaved Recordings", and says where.
  void keepAfterFailure(std::shared_ptr<Session> session, const std::string& failure);
  void delivered(std::shared_ptr<Session> session, const std::filesystem::path& file, QSize pixels,
                 std::function<void(std::optional<std::string>)> done);
  void cleanUp(std::shared_ptr<Session> session, bool keepScratch);
  void ended();
  // Whether `scratchRoot` holds a folder, as a killed run leaves one.
  static bool hasFolders(const std::filesystem::path& scratchRoot);
  struct Recovered {
    // Kept in "Unsaved Recordings".
    std::vector<std::filesystem::path> kept;
    // Moves into the save folder finished, with the recordings' sizes.
    std::vector<std::pair<std::filesystem::path, QSize>> saved;
  };
  static Recovered recover(const std::filesystem::path& scratchRoot, const std::filesystem::path& unsaved,
                           const Move& move, const OwnFolders& ours, Date now, const TimeZone& timeZone);
  // `move`, with the note of where it goes written in `folder` first;
  // `originalFollows` says, as the move starts, whether the uncompressed
  // file is still to go (none: it isn't).
  static Move noted(const Move& move, const std::filesystem::path& folder, QSize pixels,
                    std::function<bool()> originalFollows);
  // The pattern's name for the session's recording.
  std::string saveBaseName(const std::shared_ptr<Session>& session) const;
  // Whether a file name is taken in `folder`.
  static std::function<bool(const std::string&)> takenIn(const std::filesystem::path& folder);

  void setPaused(bool value);
  void setCompressing(bool value);
  void setProgress(std::optional<double> value);
  void setLastError(std::optional<std::string> value);
  void notify();

  RecordingService& service_;
  Services services_;
  bool isRecording_ = false;
  bool isPaused_ = false;
  bool isStarting_ = false;
  bool isProcessing_ = false;
  bool isCompressing_ = false;
  std::optional<double> progress_;
  std::optional<std::string> lastError_;
  std::optional<Date> startedAt_;
  std::optional<RecordingClock> clock_;
  std::shared_ptr<Session> session_;
  std::uint64_t sessions_ = 0;
  std::vector<std::function<void()>> whenFinished_;
  std::unique_ptr<WarmAudioSource> prepared_;
  std::unique_ptr<Ahead> ahead_;
  bool mediaLoaded_ = false;
  std::shared_ptr<OwnFolders> ownFolders_ = std::make_shared<OwnFolders>();
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictrove
