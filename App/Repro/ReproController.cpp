/*
 * Carries the steps of a recording from the first press to the window that shows them. The calls
 * come in the order recordingWillStart, recordingDidEnd, recordingFinished: the first sets a
 * recorder on a new input, the second stops it and parks its log in pending_ while the video is
 * still processed, the third writes that log beside the final file. The sidecar methods work from
 * paths alone, so they serve recordings from earlier runs too. show() reads a sidecar back and
 * keeps its window, so a later call for the same path finds the same session.
 */
#include "App/Repro/ReproController.h"

#include <cmath>
#include <map>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "App/Recording/RecordingController.h"
#include "App/Capture/ElementReader.h"
#include "App/Repro/ReproInput.h"
#include "App/Repro/ReproRecorder.h"
#include "App/Repro/ReproSession.h"
#include "App/Repro/ReproWindow.h"
#include "App/History/HistoryService.h"
#include "Core/Base/SmallFile.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Recording/RecordingService.h"
#include "Core/Base/FilePath.h"
#include "Core/Repro/CaptionFileReader.h"
#include "Core/Repro/OsRelease.h"
#include "Core/Base/Unicode.h"
#include "Imaging/ImageExporter.h"
#include "Platform/AccessibilityProbe.h"
#include "Platform/Linux/Accessibility/AccessibilitySwitch.h"
#include "Recording/MovieFrames.h"

namespace pictrove {

namespace {

// The error_code overload answers false for a missing or unreachable path where the plain one
// could throw. A symbolic link counts as what it points to.
bool isFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The copy in /etc takes precedence; the one in /usr/lib is read only when the first can't be.
std::string systemName() {
  std::optional<std::string> text = SmallFile::read("/etc/os-release", 64 * 1024);
  if (!text) text = SmallFile::read("/usr/lib/os-release", 64 * 1024);
  return OsRelease::name(text.value_or(""));
}

std::string recorderName() {
  std::string version = QCoreApplication::applicationVersion().toStdString();
  std::optional<std::string> text = ReproLog::appVersion(version, std::nullopt);
  return text ? "Pictrove " + *text : "Pictrove";
}

}  // namespace

ReproController::ReproController(RecordingService& service, std::function<std::unique_ptr<ReproInput>()> makeInput)
    : service_(service), makeInput_(std::move(makeInput)) {}

ReproController::~ReproController() {
  windows_.clear();
  if (recorder_) recorder_->stop();
  // The recorder holds a bare pointer to the input, so it has to go before the input does. The log
  // stop() returned is dropped: destroying the controller during a recording writes no steps.
  recorder_.reset();
  input_.reset();
}

void ReproController::recordingWillStart(const RecordingTarget& target) {
  // Asked only here, so turning the setting off during a recording doesn't end a log already
  // running.
  if (!service_.preferences().recording.writeReproSteps) return;
  RecordingController& recording = service_.recorder();
  // An earlier recording still being finished keeps its pending log.
  if (recording.isProcessing() || recorder_) return;
  // No earlier video is being processed at this point, so a log still pending has no file to wait
  // for and must not end up beside the next recording.
  pending_.reset();
  // Where nothing reports the presses (a Wayland desktop keeps them to
  // itself), no steps can be noted: no log, and no empty file beside the video.
  std::unique_ptr<ReproInput> input = makeInput_ ? makeInput_() : nullptr;
  if (!input) return;
  // Released under the same name in recordingDidEnd, which returns early without a recorder. The
  // checks that can give up therefore stand above this line, or the hold would stay.
  service_.desktop().accessibilitySwitch.hold(accessibilityUser, true);
  // Asked once and kept in the header: the recorder takes key presses and looks up elements only
  // when this is true.
  bool accessibility = service_.desktop().accessibility.elementsAnswer();
  ReproLog header = ReproRecorder::header(target, service_.now(), systemName(), recorderName(), accessibility);
  ReproRecorder::Services services{service_.desktop().screen,
                                   [&recording, this]() -> std::optional<double> {
                                     // No time makes the recorder drop the press, so clicks made
                                     // while paused leave no step.
                                     if (!recording.isRecording() || recording.isPaused()) return std::nullopt;
                                     return recording.elapsed(service_.now());
                                   },
                                   &service_.desktop().elementReader};
  recorder_ = std::make_unique<ReproRecorder>(target, std::move(header), std::move(services));
  // Owned here and lent to the recorder, which uses the bare pointer until its stop().
  input_ = std::move(input);
  recorder_->start(input_.get());
}

void ReproController::recordingDidEnd() {
  // Without a recorder nothing was held either, and a log still pending from an earlier recording
  // stays as it is.
  if (!recorder_) return;
  ReproLog log = recorder_->stop();
  recorder_.reset();
  input_.reset();
  service_.desktop().accessibilitySwitch.hold(accessibilityUser, false);
  // The final path comes with recordingFinished, so the log waits for it. When nothing is being
  // processed the log is dropped, and a later recordingFinished writes nothing.
  if (service_.recorder().isProcessing()) pending_ = std::move(log);
  else pending_.reset();
}

void ReproController::recordingFinished(const std::filesystem::path& file) {
  if (!pending_) return;
  // Taken out before the write, so a second call finds nothing pending.
  ReproLog log = std::move(*pending_);
  pending_.reset();
  std::string text = log.encoded();
  // The steps name windows the person worked in: for this user only.
  if (ImageExporter::writeNew(QByteArray::fromStdString(text), ReproLog::sidecarURL(file), 0600)) {
    service_.desktop().toast.show(
        QObject::tr("Couldn't write the repro steps for %1.").arg(QString::fromStdString(file.filename().string())),
        QStringLiteral("exclamationmark.triangle"), 3.5);
  }
}

std::optional<std::filesystem::path> ReproController::sidecar(const std::filesystem::path& file) const {
  std::filesystem::path candidate = ReproLog::sidecarURL(file);
  if (isFile(candidate)) return candidate;
  return std::nullopt;
}

std::optional<std::filesystem::path> ReproController::sidecar(const HistoryEntry& entry) const {
  if (auto found = sidecar(std::filesystem::path(entry.path))) return found;
  if (entry.copyPath) return sidecar(std::filesystem::path(*entry.copyPath));
  return std::nullopt;
}

void ReproController::carrySidecar(const std::filesystem::path& from, const std::filesystem::path& to, bool move) {
  std::filesystem::path source = ReproLog::sidecarURL(from), target = ReproLog::sidecarURL(to);
  if (!isFile(source)) return;
  // Even a move goes by reading and writing: that works between file systems, where a rename
  // fails, and gives the new file mode 0600 whatever the source had.
  std::optional<std::string> bytes = SmallFile::read(source, readCap);
  if (!bytes) return;
  // Never over a sidecar that is already there: the held one then stays.
  if (ImageExporter::writeNew(QByteArray::fromStdString(*bytes), target, 0600)) return;
  // The source goes only after the new file is written, so a move that fails loses no steps.
  if (move) {
    std::error_code ignored;
    std::filesystem::remove(source, ignored);
  }
}

void ReproController::removeSidecar(const std::filesystem::path& recording) {
  std::error_code ignored;
  std::filesystem::remove(ReproLog::sidecarURL(recording), ignored);
}

std::vector<CaptionCue> ReproController::captions(const std::filesystem::path& recording) {
  for (const char* extension : {".vtt", ".srt"}) {
    std::filesystem::path file = recording;
    file.replace_extension(extension);
    std::optional<std::string> text = SmallFile::read(file, readCap);
    // For clip.mp4 a clip.vtt that can't be read or isn't UTF-8 passes the turn to clip.srt. A
    // readable clip.vtt ends the search even when it holds no cues.
    if (!text || !Unicode::isValidUtf8(*text)) continue;
    return CaptionFormatter::cues(*text);
  }
  return {};
}

std::optional<double> ReproController::duration(const std::filesystem::path& recording) {
  auto opened = MovieFrames::open(recording);
  auto* frames = std::get_if<std::unique_ptr<MovieFrames>>(&opened);
  if (frames == nullptr) return std::nullopt;
  double seconds = (*frames)->duration();
  // NaN, infinity, zero and negative lengths all count as unknown.
  if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return seconds;
}

ReproSession* ReproController::session(const std::filesystem::path& file) const {
  auto it = windows_.find(file.string());
  return it == windows_.end() ? nullptr : &it->second->session();
}

void ReproController::show(const std::filesystem::path& file) {
  std::optional<std::filesystem::path> found;
  for (const HistoryEntry& entry : service_.history().history().entries) {
    // The file may be the entry's own path or its history copy. Either way the entry is asked, so
    // steps beside the original are found when the copy is opened.
    if (entry.path == file.string() || entry.copyPath == file.string()) {
      found = sidecar(entry);
      break;
    }
  }
  if (!found) found = sidecar(file);
  std::optional<ReproLog> log;
  if (found)
    if (std::optional<std::string> bytes = SmallFile::read(*found, readCap)) log = ReproLog::decode(*bytes);
  if (log) {
    auto it = windows_.find(file.string());
    // A window already there keeps its session with the edits made in it; the log just read only
    // serves to build a new one.
    if (it == windows_.end()) {
      auto window = std::make_unique<ReproWindow>(std::make_unique<ReproSession>(file, *log, service_));
      window->readDuration();
      it = windows_.emplace(file.string(), std::move(window)).first;
    }
    it->second->bringForward();
    return;
  }
  bool on = service_.preferences().recording.writeReproSteps;
  std::string message = QObject::tr("No repro steps for this recording").toStdString();
  std::string informative =
      on ? QObject::tr("Pictrove writes repro steps for recordings made while Write repro steps is on. This one was "
                       "made before, or the steps file was moved.")
               .toStdString()
         : QObject::tr("Turn on Write repro steps in Settings, Recording, then record the problem again.").toStdString();
  if (askNoSteps) {
    if (askNoSteps(message, informative, !on)) service_.showRecordingSettings();
    return;
  }
  auto* box = new QMessageBox;
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setText(QString::fromStdString(message));
  box->setInformativeText(QString::fromStdString(informative));
  box->addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
  // Null while the setting is already on; the slot below tests for that before it compares the
  // clicked button.
  QPushButton* settings = on ? nullptr : box->addButton(QObject::tr("Open Settings"), QMessageBox::ActionRole);
  // Answered in a slot; the box goes with this controller.
  connect(this, &QObject::destroyed, box, &QObject::deleteLater);
  connect(box, &QMessageBox::finished, this, [this, box, settings](int) {
    if (settings != nullptr && box->clickedButton() == settings) service_.showRecordingSettings();
  });
  box->open();
  box->raise();
  box->activateWindow();
}

}  // namespace pictrove
