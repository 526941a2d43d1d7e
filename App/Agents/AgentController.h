#pragma once
// The agents service: receives every request an outside agent sends over the
// agent link, decides whether it may run, asks the person when needed, has it
// performed, logs it, flashes the indicator and answers. It also owns the
// agent settings, the allowed-until-quit rules, the request log and whether
// the link runs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>

#include "App/Agents/AgentIndicator.h"
#include "App/Agents/AgentLinkServer.h"
#include "App/Agents/AgentPlan.h"
#include "App/Agents/AgentStageTimes.h"
#include "App/Agents/RedactedCopyCache.h"
#include "App/Shell/AppPaths.h"
#include "Core/AI/AIFeature.h"
#include "Core/AI/SearchHit.h"
#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/Base/ScreenCorner.h"
#include "Core/Agents/AgentCommand.h"
#include "Core/Agents/AgentLog.h"
#include "Core/Agents/AgentLogStore.h"
#include "Core/Agents/AgentRateLimiter.h"
#include "Core/Agents/AgentResult.h"
#include "Core/Agents/AgentRule.h"
#include "Core/Agents/AgentSettings.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/History/HistoryEntry.h"
#include "Core/Settings/ImageFormat.h"
#include "Background/Background.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Platform/ScreenBackend.h"

class QRect;
class QSystemTrayIcon;
class QWindow;

namespace pictrove {

class AIController;
class AgentApprover;
class AgentIndicator;
class Alerts;
class AppState;
class CaptureSurfaces;
class DefaultsStore;
class DesktopBackend;
class FileAttributes;
class HistoryService;
class RecordingController;
class SoundPlayer;

class AgentController final : public QObject {
  Q_OBJECT

 public:
  // The lane the request log is read and written on, in turn.
  static constexpr const char* logLane = "Agent log";
  // The extended attribute that carries a capture's before or after label.
  static constexpr std::string_view labelAttribute = "dev.lumvik.pictrove.label";
  static constexpr std::size_t labelMaxBytes = 16;
  // The best matches a history search answers with.
  static constexpr std::size_t maxMatches = 10;
  // Requests handled or waiting their turn at once; one more is told busy.
  static constexpr std::size_t maxRequests = 64;

  // What requests work with; each must outlive the controller.
  struct Uses {
    // The settings and the picking flag.
    AppState& state;
    AppPaths paths;
    // Keeps the agent settings and the last area.
    DefaultsStore& defaults;
    HistoryService& history;
    ScreenBackend& screen;
    // Our windows, kept out of what is grabbed.
    CaptureSurfaces& surfaces;
    SoundPlayer& sound;
    RecordingController& recorder;
    // Asks the person about a request.
    AgentApprover& approver;
    // Keeps captures' before and after labels.
    FileAttributes& attributes;
    // Tells of a log file that couldn't be read.
    Alerts& alerts;
    // Search, Copy Text and redaction.
    AIController& ai;
    // The desktop session.
    DesktopBackend& desktop;
  };

  // What lies beyond the agents; each must be set.
  struct Hooks {
    std::function<Date()> now;
    std::function<TimeZone()> timeZone;
    // A still of a display as the clean-capture settings have it, never
    // with the pointer.
    std::function<GrabResult(const DisplayInfo&)> grabDisplay;
    // The desktop picture under the pointer, for a wallpaper background.
    std::function<std::optional<QImage>()> desktopPicture;
    // Whether a recording's countdown shows.
    std::function<bool()> countingDown;
    // The indicator's click: a file shown in its folder, else the Settings
    // window on its Agents tab.
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void()> showSettings;
    // Asks the desktop to keep the indicator's notice at its frame.
    std::function<bool(QWindow&, const QRect&, ScreenCorner)> keepInPlace;
    // Where it can't: the notice as the desktop's notification, if it takes it.
    AgentIndicator::ThroughDesktop noticeThroughDesktop;
  };

  // `server` may be null (no link).
  AgentController(Uses uses, Hooks hooks, std::unique_ptr<AgentLinkServer> server);
  ~AgentController() override;

  // Observed state.
  const AgentSettings& settings() const { return settings_; }
  // A changed value is saved; flipping the Agents switch starts or stops the link.
  void setSettings(AgentSettings settings);
  // Empty until the log file has been read (off the GUI thread, at creation).
  const AgentLog& log() const { return log_; }
  bool logLoaded() const { return logLoaded_; }
  const std::vector<AgentRule>& rules() const { return rules_; }
  const std::optional<std::string>& serverProblem() const { return serverProblem_; }

  void removeRule(const AgentRule& rule);
  void clearLog();

  // At launch: hands the tray icon to the indicator, installs the request
  // handler and starts the link when Agents is on.
  void start(QSystemTrayIcon* statusItem);

  // One request whose token the server checked; `caller` is the verified
  // program, absent when it could not be verified. `reply` gets exactly one
  // answer, possibly after the person answered. Requests take turns: reads
  // of the library that need no approval side by side, every other request
  // alone; while the person is asked, or past `maxRequests`, another is told
  // busy.
  void handle(const AgentWireRequest& request, const std::optional<AgentCaller>& caller,
              std::function<void(AgentWireResponse)> reply);
  // Whether a request is between its turn and its answer.
  bool isHandling() const { return exclusive_ || shared_ > 0; }
  // The requests waiting for their turn.
  std::size_t waiting() const { return waiting_.size(); }
  // Whether a request's files are being read or written off the GUI thread.
  bool isWorking() const { return working_ > 0; }

  // While an agent's clip records, a finished recording is delivered as a
  // clip: saved, never copied or opened, and never offered for trimming.
  bool isRecordingClip() const;
  // The last recording delivered, which a clip waits for.
  const std::optional<std::filesystem::path>& finishedRecording() const { return finishedRecording_; }
  void setFinishedRecording(std::filesystem::path file) { finishedRecording_ = std::move(file); }

  AgentIndicator& indicator();

  // Capture labels, kept with the file itself; unreadable or unknown values
  // read as no label, and a failed write is ignored.
  void setLabel(AgentCaptureLabel label, const std::filesystem::path& file);
  std::optional<AgentCaptureLabel> label(const std::filesystem::path& file) const;
  // The label of the capture's file, else of its history copy.
  std::optional<AgentCaptureLabel> captureLabel(const HistoryEntry& entry) const;

  // The checked plan of a command, or a thrown AgentFailure or AgentUsageError.
  AgentPlan prepare(const AgentCommand& command);
  // Where the result will be saved, as the approval question shows it.
  std::optional<std::string> destinationText(const AgentCommand& command, const AgentPlan& plan) const;

  // The failure answer for the exception being handled (call in a catch).
  // In the words of the channel that asked.
  static AgentWireResponse failure(std::exception_ptr error, bool json,
                                   AgentChannel channel = AgentChannel::commandLine);

  struct Redaction {
    QImage image;
    std::optional<std::int64_t> hiddenAreas;  // absent when redaction was not asked for
  };
  // The image to hand out: with `redact`, sensitive text and faces pixelated.
  // Throws AgentFailure when the search fails, so nothing goes out unredacted.
  static Redaction redacted(const QImage& image, double scale, bool redact, StageMarks* marks = nullptr);
  // What a capture shows that is sensitive, read once and found once for
  // everything handed out of it: its text and every copy. Throws as
  // `redacted` does.
  static SensitiveRegionFinder::Findings sensitive(const QImage& image, double scale, StageMarks* marks = nullptr);
  // A copy of the capture the findings were found in, showing its area
  // `source` (all of it when none) cropped or scaled: pixelated where the
  // findings lie on it. Throws AgentFailure when the drawing fails.
  static Redaction redacted(const QImage& copy, const SensitiveRegionFinder::Findings& findings, double scale,
                            std::optional<Rect> source, StageMarks* marks = nullptr);

  // A new file's place for `--out`: never an existing file; its folder is made.
  static std::filesystem::path destination(const std::optional<std::string>& out, const std::filesystem::path& folder,
                                           const std::string& base, const std::string& defaultExtension,
                                           const std::vector<std::string>& allowed);
  // A new folder for output without --out, inside the private temporary folder.
  std::filesystem::path scratchFolder() const;
  // The agent reads what it was handed by path soon after the answer; the
  // runtime folder is memory, so scratch folders go after a few minutes, and
  // all of them at start and at quit.
  static constexpr std::chrono::minutes scratchLife{5};
  // Removes the scratch folders last changed `age` or longer ago; all of them
  // without an age.
  void removeScratch(std::optional<std::chrono::seconds> age = std::nullopt) const;
  // The folder holding the scratch folders, made private; nothing when it can't be.
  std::optional<std::filesystem::path> scratchRoot(std::error_code* why = nullptr) const;
  static std::optional<std::int64_t> size(const std::filesystem::path& file);
  // png, jpg, jpeg, heic: what an image written for an agent may end in.
  static std::vector<std::string> imageExtensions();

 Q_SIGNALS:
  void settingsChanged();
  void logChanged();
  void rulesChanged();
  void serverProblemChanged();

 private:
  struct Performed {
    AgentResult result;
    // What the indicator may show: the picture taken, whole.
    std::optional<QImage> picture;
    // What the agent doesn't wait for (the sound, the history entry): run
    // once the answer is written, before any other request is read.
    std::function<void()> afterAnswer = nullptr;
    StageMarks marks = {};
  };
  // What a performer leaves to a worker once it has read the model: it
  // reads, edits and writes files, touches only its copies, and throws as
  // the performers do. Long work gives up when the stop is asked (at quit).
  using Work = std::function<Performed(const std::stop_token&)>;
  struct Clip;
  // A request past its checks, waiting for its turn.
  struct Turn;
  // How a request is handled once its turn came: beside others (a read
  // that needs no approval) or alone, and whether its stage times are kept
  // (only one request's at a time).
  struct Handling {
    bool shared = false;
    bool timed = true;
    AgentChannel channel = AgentChannel::commandLine;  // whose words its answer is in
  };

  // Starts the requests whose turn it is, in the order they came.
  void takeTurns();
  bool mayShare(const Turn& turn) const;
  void begin(std::shared_ptr<Turn> turn, bool shared);
  // The end of a request's turn, once it is answered; the next start from the event loop.
  void turnEnded(Handling how);

  void updateServer();
  void logRead(AgentLog stored, std::optional<StoredFileProblem> problem);
  // Writes the log on its lane, the newest only; nothing before it was read.
  void saveLog();
  void setRules(std::vector<AgentRule> rules);
  void addLog(const std::string& client, const AgentCommand& command, const std::string& target,
              std::optional<std::string> file, bool redacted, AgentLogOutcome outcome);
  // The entry alone, for a caller that saves the log once it has answered.
  void recordLog(const std::string& client, const AgentCommand& command, const std::string& target,
                 std::optional<std::string> file, bool redacted, AgentLogOutcome outcome);
  void approved(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                std::function<void(AgentWireResponse)> reply, Handling how);
  void performAndAnswer(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                        std::function<void(AgentWireResponse)> reply, Handling how);
  // Every command but the history search, which `performAndAnswer` starts on
  // the searcher.
  Work perform(const AgentCommand& command, const AgentPlan& plan);
  // Logs and answers what `work` gives or throws.
  void answer(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
              std::function<void(AgentWireResponse)> reply, const std::function<Performed()>& work, Handling how);
  bool canRun(AIFeature feature) const;

  std::filesystem::path home() const;
  std::vector<std::string> recentPaths() const;
  // Whether the path names a capture of the history (its file or its copy),
  // links and parent steps resolved.
  bool isRecentCapture(const std::string& path) const;
  static bool isFile(const std::string& path);
  // Encodes and writes a new file; throws on failure.
  static void writeImage(const QImage& image, const std::filesystem::path& file, ImageFormat format, double quality,
                         double scale, StageMarks* marks = nullptr);
  void rememberCapture(const std::filesystem::path& file, CaptureKind kind, Date date, std::int64_t width,
                       std::int64_t height);

  // Performers, one file each.
  Work screenshot(const AgentCommand& command, const AgentPlan& plan);
  Work last(bool ocr, const AgentCommand& command, const AgentPlan& plan);
  // The answer to a history search from its hits, best first.
  AgentResult searchResult(std::vector<SearchHit> hits, const AgentCommand& command);
  AgentPlan prepareEdit(const AgentEdit& edit, const AgentEditInput& input, const AgentCommand& command);
  Work performEdit(const AgentEdit& edit, const AgentCommand& command, const AgentPlan& plan);
  Work compressRecording(const AgentEdit& edit, const AgentCommand& command, const std::filesystem::path& input);
  // The answer when a compressed copy wasn't written: no file, and why.
  static Performed unwritten(const AgentCommand& command, CaptureKind kind, Date now, std::string note);
  AgentPlan preparePair(const PairInput& before, const PairInput& after);
  std::filesystem::path pairFile(const PairInput& input);
  Work performPair(const AgentCommand& command, const AgentPlan& plan);
  // The record command runs over time and answers through `reply` itself.
  void recordClip(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                  std::function<void(AgentWireResponse)> reply);
  void waitForClip(std::shared_ptr<Clip> clip);
  void finishClip(std::shared_ptr<Clip> clip);

  Uses uses_;
  Hooks hooks_;
  AgentSettings settings_;
  AgentLog log_;
  std::vector<AgentRule> rules_;
  std::optional<std::string> serverProblem_;
  // Read and written only on the log's lane.
  std::shared_ptr<AgentLogStore> logStore_;
  bool logLoaded_ = false;
  // Cleared before the file was read: what it held is not taken up.
  bool logClearedBeforeRead_ = false;
  std::shared_ptr<std::atomic<std::uint64_t>> logSaves_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::unique_ptr<AgentLinkServer> server_;
  AgentRateLimiter limiter_;
  std::deque<std::shared_ptr<Turn>> waiting_;
  int shared_ = 0;          // reads under way side by side
  bool exclusive_ = false;  // a request under way alone
  bool asking_ = false;     // the person is being asked about one
  bool timing_ = false;     // a request's stage times are being kept
  Date requestArrived_;  // of the request handled alone
  std::optional<std::filesystem::path> finishedRecording_;
  std::unique_ptr<AgentIndicator> indicator_;
  RedactedCopyCache redactedCopies_;
  // Where each request's time goes, for the benchmark; off unless the
  // environment names a file.
  AgentStageTimes times_;
  int working_ = 0;
};

}  // namespace pictrove
