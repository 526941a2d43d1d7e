#include "App/Recording/RecordingController.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <thread>

#include <QCoreApplication>
#include <QPointer>

#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ScreenPlacement.h"
#include "App/Notch/VideoCompressor.h"
#include "App/Recording/RecordingBorderWindow.h"
#include "App/Repro/ReproController.h"
#include "App/Shell/AppModel.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Uuid.h"
#include "Core/Base/Whitespace.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Settings/FilenamePattern.h"
#include "Platform/AudioSource.h"
#include "Platform/FileMove.h"
#include "Platform/FrameSource.h"
#include "Platform/PrivateFolder.h"
#include "Platform/ScreenBackend.h"
#include "Recording/PartRecorder.h"
#include "Recording/RecordingSegments.h"

namespace pictrove {

namespace {

bool isTaken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool isEmptyFile(const std::filesystem::path& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error || size == 0;
}

// Moves `file` to the place `name` gives for attempt 0, 1, 2...: a name
// taken meanwhile takes the next, and nothing is ever replaced.
std::variant<std::filesystem::path, std::string> place(const std::filesystem::path& file,
                                                       const std::function<std::filesystem::path()>& name) {
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path target = name();
    error = FileMove::withoutReplacing(file, target).error;
    if (!error) return target;
    if (error != std::errc::file_exists) break;
  }
  return error.message();
}

// Runs `work` on a thread of its own and `then` with its answer on the main
// thread, unless `alive` is gone by then.
template <class Result>
void offMainThread(std::weak_ptr<int> alive, std::function<Result()> work, std::function<void(Result)> then) {
  std::thread([alive, work = std::move(work), then = std::move(then)]() mutable {
    Result result = work();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, then = std::move(then), result = std::move(result)]() mutable {
          if (alive.lock()) then(std::move(result));
        },
        Qt::QueuedConnection);
  }).detach();
}

const char* const couldNotCompress = "Couldn't compress the recording, so the full-size file was saved. ";

}  // namespace

struct RecordingController::Session {
  std::uint64_t number = 0;
  std::unique_ptr<FrameSource> frames;
  std::unique_ptr<AudioSource> sound;
  std::unique_ptr<PartRecorder> recorder;
  std::vector<std::filesystem::path> parts;
  RecordingPlan plan;
  RecordingTarget target;
  std::filesystem::path scratchFolder;
  Date startedAt;
  TimeZone timeZone;
  std::unique_ptr<RecordingBorderWindow> border;
  int lock = -1;  // held while the recording is ours, so no later start takes it for a leftover

  Session(RecordingPlan plan) : plan(std::move(plan)) {}
  ~Session() {
    if (lock >= 0) ::close(lock);
  }
  std::filesystem::path joined() const { return scratchFolder / joinedName; }
};

struct RecordingController::Finished {
  std::optional<std::string> firstError;  // the first part that failed
  bool nothingRecorded = false;
  std::optional<std::string> joinProblem;  // the sentence about parts that didn't join
};

RecordingController::RecordingController(AppModel& model, Services services)
    : model_(model), services_(std::move(services)) {}

RecordingController::~RecordingController() = default;

double RecordingController::elapsed(Date now) const { return clock_ ? clock_->elapsed(now) : 0; }

double RecordingController::elapsed() const { return elapsed(model_.now()); }

std::optional<RecordingError> RecordingController::start(const RecordingTarget& target, StartOptions options) {
  if (isRecording_ || isProcessing_ || isStarting_) return RecordingError::busy();
  isStarting_ = true;
  setLastError(std::nullopt);
  auto fail = [this](RecordingError error) {
    isStarting_ = false;
    setLastError(error.message());
    return error;
  };

  ScreenBackend& screen = model_.screen();
  // On X11 the permission is whether a grab works at all.
  if (!screen.probeGrab()) return fail(RecordingError::screenRecordingDenied());

  RecordingPreferences preferences = model_.preferences().recording;
  if (options.withoutSound) preferences.systemAudio = preferences.microphone = false;
  if (preferences.codec == RecordingPreferences::Codec::hevc && !PartWriter::hasEncoder(preferences.codec))
    preferences.codec = RecordingPreferences::Codec::h264;

  std::optional<DisplayInfo> display;
  for (const DisplayInfo& d : screen.displays())
    if (d.id == target.display.id) display = d;
  if (!display) return fail(RecordingError::displayNotFound());

  RecordingPlan::Target planTarget = target.kind == RecordingTarget::Kind::display
                                         ? RecordingPlan::Target::display(display->pixelSize())
                                         : RecordingPlan::Target::area(target.rect, display->scale);
  auto session = std::make_shared<Session>(RecordingPlan(planTarget, preferences));
  session->number = ++sessions_;
  session->target = target;
  session->target.display = *display;
  session->startedAt = model_.now();
  session->timeZone = model_.timeZone();
  const RecordingPlan& plan = session->plan;

  // The area on the root, clipped to its display.
  Rect local = target.localRect().intersection(display->localBounds());
  if (local.isEmpty()) return fail(RecordingError::couldNotStart("the area isn't on its display."));
  QRect root = ScreenPlacement::screenRect(CaptureGeometry::global(local, *display), screen.primaryScreenRect());

  std::error_code error;
  std::filesystem::create_directories(services_.scratchRoot.parent_path().parent_path(), error);
  if (!error) error = PrivateDirectory::ensure(services_.scratchRoot.parent_path());
  if (!error) error = PrivateDirectory::ensure(services_.scratchRoot);
  if (error) return fail(RecordingError::couldNotStart(error.message() + "."));
  session->scratchFolder = services_.scratchRoot / Uuid::random().string();
  if ((error = PrivateDirectory::ensure(session->scratchFolder)))
    return fail(RecordingError::couldNotStart(error.message() + "."));
  auto removeScratch = [&session] {
    std::error_code ignored;
    std::filesystem::remove_all(session->scratchFolder, ignored);
  };
  session->lock = ::open((session->scratchFolder / lockName).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                         0600);
  if (session->lock >= 0) {
    ::flock(session->lock, LOCK_EX | LOCK_NB);
    std::string started = Iso8601::format(session->startedAt);
    [[maybe_unused]] auto written = ::write(session->lock, started.data(), started.size());
  }

  session->frames = services_.makeFrameSource();
  session->sound = services_.makeAudioSource();
  session->recorder = std::make_unique<PartRecorder>(*session->frames, *session->sound);
  PartRecorder::Setup setup;
  setup.frames = {root.x(), root.y(), root.width(), root.height(), static_cast<int>(plan.frameRate), plan.showsCursor};
  setup.writer.width = static_cast<int>(plan.width);
  setup.writer.height = static_cast<int>(plan.height);
  setup.writer.frameRate = static_cast<int>(plan.frameRate);
  setup.writer.codec = plan.codec;
  setup.sound = {plan.capturesMicrophone, plan.capturesSystemAudio};
  session->parts.push_back(session->scratchFolder / partName(1));
  QPointer<RecordingController> self(this);
  std::uint64_t number = session->number;
  auto stopped = [self, number](const std::string& reason) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, number, reason] {
          if (self) self->streamStopped(reason, number);
        },
        Qt::QueuedConnection);
  };
  if (auto reason = session->recorder->start(setup, session->parts.front(), stopped)) {
    session->recorder.reset();
    removeScratch();
    return fail(RecordingError::couldNotStart(*reason));
  }

  // An area's border lies just outside it; a whole display gets none, since
  // X11 can't leave a window out of the recording.
  if (target.kind == RecordingTarget::Kind::area) {
    Rect grown(local.minX() - 2, local.minY() - 2, local.width() + 4, local.height() + 4);
    session->border = std::make_unique<RecordingBorderWindow>(
        ScreenPlacement::screenRect(CaptureGeometry::global(grown, *display), screen.primaryScreenRect()),
        QColor(255, 59, 48));
    session->border->show();
  }
  session_ = session;
  startedAt_ = session->startedAt;
  clock_ = RecordingClock(session->startedAt);
  isStarting_ = false;
  isRecording_ = true;
  notify();
  return std::nullopt;
}

void RecordingController::pause() {
  if (!isRecording_ || isPaused_ || !session_) return;
  session_->recorder->pause();
  if (clock_) clock_->pause(model_.now());
  setPaused(true);
}

void RecordingController::resume() {
  if (!isRecording_ || !isPaused_ || !session_) return;
  std::filesystem::path next = session_->scratchFolder / partName(session_->parts.size() + 1);
  if (auto reason = session_->recorder->resume(next)) {
    setLastError("The recording couldn't resume: " + *reason);
    return;
  }
  session_->parts.push_back(next);
  if (clock_) clock_->resume(model_.now());
  setPaused(false);
}

void RecordingController::stop() {
  if (isRecording_ && session_) end(false);
}

void RecordingController::finishBeforeQuit(std::function<void()> done) {
  stop();
  if (!isProcessing_) {
    done();
    return;
  }
  whenFinished_.push_back(std::move(done));
}

void RecordingController::streamStopped(const std::string& reason, std::uint64_t sessionNumber) {
  if (!isRecording_ || !session_ || session_->number != sessionNumber) return;
  setLastError("The recording stopped early: " + reason);
  end(true);
}

void RecordingController::end(bool) {
  std::shared_ptr<Session> session = std::move(session_);
  session_.reset();
  isRecording_ = false;
  isProcessing_ = true;
  session->border.reset();
  notify();
  if (auto handler = std::move(onEnd)) {
    onEnd = nullptr;
    handler();
  }
  // Our windows hidden for the recording come back.
  model_.surfaces().showOwnWindows();

  std::weak_ptr<int> alive = alive_;
  QPointer<RecordingController> self(this);
  std::function<Finished()> work = [session, unsaved = services_.unsavedFolder, this] {
    Finished outcome;
    outcome.firstError = session->recorder->stop();
    session->recorder.reset();
    session->frames.reset();
    session->sound.reset();
    std::vector<std::filesystem::path> kept;
    for (const auto& part : session->parts)
      if (!isEmptyFile(part) && RecordingSegments::hasPictures(part)) kept.push_back(part);
    if (kept.empty()) {
      outcome.nothingRecorded = true;
      return outcome;
    }
    // One part is copied too: the saved file is an ordinary MP4, index first.
    if (auto problem = RecordingSegments::join(kept, session->joined())) {
      std::string sentence =
          kept.size() > 1 ? "The paused parts couldn't be joined, so only the first part was saved. "
                          : "The recording couldn't be finished, so it was saved as it was written. ";
      sentence += problem->message();
      FileMove::withoutReplacing(kept.front(), session->joined());
      std::vector<std::string> keptElsewhere;
      for (std::size_t i = 1; i < kept.size(); ++i) {
        auto moved = keepUnsaved(kept[i], session->startedAt, session->timeZone);
        if (auto* path = std::get_if<std::filesystem::path>(&moved)) keptElsewhere.push_back(path->string());
      }
      if (!keptElsewhere.empty()) {
        sentence += " The other parts are kept in ";
        for (std::size_t i = 0; i < keptElsewhere.size(); ++i) sentence += (i ? ", " : "") + keptElsewhere[i];
        sentence += ".";
      }
      outcome.joinProblem = sentence;
    }
    return outcome;
  };
  offMainThread<Finished>(alive, std::move(work), [self, session](Finished outcome) {
    if (self) self->finished(session, std::move(outcome));
  });
}

void RecordingController::finished(std::shared_ptr<Session> session, Finished outcome) {
  if (outcome.nothingRecorded) {
    setLastError(Whitespace::trimmedSpaces("The recording couldn't be saved. " + outcome.firstError.value_or("")));
    cleanUp(session, false);
    return;
  }
  if (outcome.firstError && !lastError_) setLastError("The recording ended early: " + *outcome.firstError);
  if (outcome.joinProblem) setLastError(*outcome.joinProblem);
  QPointer<RecordingController> self(this);
  // The trim window may be asked first; saving goes on once it answered.
  model_.trimBeforeSaving(session->joined(), [self, session](std::optional<std::string> problem) {
    if (!self) return;
    if (problem && !self->lastError_) self->setLastError(*problem);
    self->saveFinished(session);
  });
}

void RecordingController::saveFinished(std::shared_ptr<Session> session) {
  QPointer<RecordingController> self(this);
  save(session, [self, session](std::optional<std::string> failure) {
    if (!self) return;
    bool keepScratch = false;
    if (failure) {
      std::filesystem::path folder = self->model_.preferences().saveFolder(self->model_.paths().saveFolders, CaptureKind::recording);
      std::string sentence = "Couldn't save the recording to " + folder.string() + ": " + *failure;
      std::filesystem::path recording = session->joined();
      if (isTaken(recording)) {
        auto kept = self->keepUnsaved(recording, session->startedAt, session->timeZone);
        if (auto* path = std::get_if<std::filesystem::path>(&kept)) {
          sentence += " It's kept in " + path->string() + ".";
          // Its repro steps stay with it.
          self->model_.repro().recordingFinished(*path);
        } else {
          keepScratch = true;
          sentence += " It's kept in " + recording.string() + ".";
        }
      }
      self->setLastError(sentence);
    }
    self->cleanUp(session, keepScratch);
  });
}

void RecordingController::save(std::shared_ptr<Session> session,
                               std::function<void(std::optional<std::string>)> done) {
  const CapturePreferences& preferences = model_.preferences();
  std::filesystem::path folder = preferences.saveFolder(model_.paths().saveFolders, CaptureKind::recording);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    done(error.message());
    return;
  }
  std::filesystem::path recording = session->joined();
  if (!isTaken(recording)) {
    done(std::string("the recording's file is missing."));
    return;
  }
  if (!session->plan.postProcessing.compress) {
    saveWhole(session, recording, std::move(done));
    return;
  }
  if (services_.compressor == nullptr) {
    saveWhole(session, recording, std::move(done));
    setLastError(std::string(couldNotCompress) + "Compression isn't available in this build of Pictrove.");
    return;
  }
  setCompressing(true);
  setProgress(0.0);
  std::weak_ptr<int> alive = alive_;
  QPointer<RecordingController> self(this);
  auto progress = [alive, self](double fraction) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, self, fraction] {
          if (alive.lock() && self) self->setProgress(std::clamp(fraction, 0.0, 1.0));
        },
        Qt::QueuedConnection);
  };
  services_.compressor->compress(
      recording, session->plan.postProcessing, session->scratchFolder, compressedName, progress,
      [self, session, recording, folder, done = std::move(done)](VideoCompressor::Outcome outcome) {
        if (!self) return;
        self->setCompressing(false);
        if (auto* reason = std::get_if<std::string>(&outcome)) {
          self->saveWhole(session, recording, done);
          self->setLastError(couldNotCompress + *reason);
          return;
        }
        const auto& result = std::get<VideoCompressor::Result>(outcome);
        std::optional<RecordingPlan::Destinations> destinations;
        auto destination = [&] {
          destinations = session->plan.destinations(folder, self->saveBaseName(session), self->takenIn(folder));
          return destinations->final;
        };
        auto moved = place(result.file, destination);
        if (auto* reason = std::get_if<std::string>(&moved)) {
          self->saveWhole(session, recording, done);
          self->setLastError(couldNotCompress + *reason);
          return;
        }
        std::filesystem::path final = std::get<std::filesystem::path>(moved);
        std::vector<std::string> notes;
        if (!result.metTarget)
          notes.push_back("The recording is too long to fit in " +
                          ByteCountText::file(session->plan.postProcessing.targetBytes) + ", so the smallest copy (" +
                          ByteCountText::file(result.bytes) + ") was saved.");
        if (destinations && destinations->original) {
          // Named after the copy's name as it landed, which a file made
          // meanwhile may have pushed on.
          auto original = place(recording, [&] {
            return folder / RecordingPlan::originalName(final.filename().string(), self->takenIn(folder));
          });
          if (std::holds_alternative<std::string>(original)) {
            // The uncompressed file can't stay beside its copy: kept, and said.
            auto kept = self->keepUnsaved(recording, session->startedAt, session->timeZone);
            if (auto* path = std::get_if<std::filesystem::path>(&kept))
              notes.push_back("The uncompressed recording couldn't be saved beside the compressed one, so it's kept in " +
                              path->string() + ".");
          }
        }
        if (!notes.empty()) {
          std::string text;
          for (const auto& note : notes) text += (text.empty() ? "" : " ") + note;
          self->setLastError(text);
        }
        self->delivered(session, final, QSize(static_cast<int>(result.pixelWidth), static_cast<int>(result.pixelHeight)),
                        done);
      });
}

void RecordingController::saveWhole(std::shared_ptr<Session> session, const std::filesystem::path& recording,
                                    std::function<void(std::optional<std::string>)> done) {
  std::filesystem::path folder = model_.preferences().saveFolder(model_.paths().saveFolders, CaptureKind::recording);
  auto moved = place(recording, [&] {
    return session->plan.destinations(folder, saveBaseName(session), takenIn(folder)).final;
  });
  if (auto* reason = std::get_if<std::string>(&moved)) {
    done(*reason);
    return;
  }
  delivered(session, std::get<std::filesystem::path>(moved),
            QSize(static_cast<int>(session->plan.width), static_cast<int>(session->plan.height)), std::move(done));
}

void RecordingController::delivered(std::shared_ptr<Session>, const std::filesystem::path& file, QSize pixels,
                                    std::function<void(std::optional<std::string>)> done) {
  model_.recordingFinished(file, pixels);
  done(std::nullopt);
}

std::string RecordingController::saveBaseName(const std::shared_ptr<Session>& session) const {
  CaptureMode mode = session->target.kind == RecordingTarget::Kind::area ? CaptureMode::area : CaptureMode::fullScreen;
  FilenamePattern::Context context{CaptureKind::recording, mode, std::nullopt, session->startedAt, session->timeZone,
                                   std::nullopt};
  return FilenamePattern(model_.preferences().filenamePattern).baseName(context);
}

std::function<bool(const std::string&)> RecordingController::takenIn(const std::filesystem::path& folder) {
  // A repro sidecar left from an earlier recording takes its name too, so no
  // recording inherits old steps.
  return [folder](const std::string& name) {
    return isTaken(folder / name) || isTaken(folder / (FilePath::stem(name) + ".repro.json"));
  };
}

void RecordingController::cleanUp(std::shared_ptr<Session> session, bool keepScratch) {
  if (!keepScratch) {
    std::error_code ignored;
    std::filesystem::remove_all(session->scratchFolder, ignored);
  }
  isProcessing_ = false;
  isCompressing_ = false;
  progress_.reset();
  startedAt_.reset();
  clock_.reset();
  isPaused_ = false;
  notify();
  auto waiting = std::move(whenFinished_);
  whenFinished_.clear();
  for (auto& done : waiting) done();
}

std::variant<std::filesystem::path, std::string> RecordingController::keepUnsaved(const std::filesystem::path& file,
                                                                                   Date startedAt,
                                                                                   const TimeZone& timeZone) const {
  std::error_code error;
  std::filesystem::create_directories(services_.unsavedFolder, error);
  if (error) return error.message();
  std::string base = "Recording " + timeZone.format(startedAt, "yyyy-MM-dd HH.mm.ss");
  std::string extension = FilePath::extension(file.filename().string());
  int number = 1;
  return place(file, [&] {
    std::string name = base + (number > 1 ? " " + std::to_string(number) : "");
    ++number;
    std::filesystem::path candidate = services_.unsavedFolder / (extension.empty() ? name : name + "." + extension);
    while (isTaken(candidate)) {
      name = base + " " + std::to_string(number++);
      candidate = services_.unsavedFolder / (extension.empty() ? name : name + "." + extension);
    }
    return candidate;
  });
}

std::vector<std::filesystem::path> RecordingController::recoverLeftovers() {
  std::vector<std::filesystem::path> kept;
  std::error_code error;
  if (!std::filesystem::is_directory(services_.scratchRoot, error)) return kept;
  for (const auto& entry : std::filesystem::directory_iterator(services_.scratchRoot, error)) {
    std::filesystem::path folder = entry.path();
    if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
    if (session_ && session_->scratchFolder == folder) continue;
    // A folder whose lock someone holds belongs to a running recording.
    int lock = ::open((folder / lockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    Date startedAt = model_.now();
    if (lock >= 0) {
      if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        continue;
      }
      char text[64] = {};
      if (::read(lock, text, sizeof text - 1) > 0)
        if (auto date = Iso8601::parse(text)) startedAt = *date;
    }
    // A joined recording that wasn't saved yet, else the parts in order.
    std::vector<std::filesystem::path> files;
    if (isTaken(folder / joinedName) && !isEmptyFile(folder / joinedName)) {
      files.push_back(folder / joinedName);
    } else {
      std::map<int, std::filesystem::path> parts;
      for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        std::string name = file.path().filename().string();
        if (name.rfind("Part ", 0) == 0 && FilePath::extension(name) == "mp4" && !isEmptyFile(file.path()))
          parts.emplace(std::atoi(name.c_str() + 5), file.path());
      }
      std::vector<std::filesystem::path> ordered;
      for (auto& [number, path] : parts)
        if (RecordingSegments::hasPictures(path)) ordered.push_back(path);
      if (!ordered.empty()) {
        std::filesystem::path joined = folder / joinedName;
        std::filesystem::remove(joined, error);
        if (!RecordingSegments::join(ordered, joined)) ordered = {joined};
      }
      files = ordered;
    }
    bool allKept = true;
    for (const auto& file : files) {
      auto moved = keepUnsaved(file, startedAt, model_.timeZone());
      if (auto* path = std::get_if<std::filesystem::path>(&moved)) kept.push_back(*path);
      else allKept = false;
    }
    if (allKept) std::filesystem::remove_all(folder, error);
    if (lock >= 0) ::close(lock);
  }
  return kept;
}

void RecordingController::setPaused(bool value) {
  if (isPaused_ == value) return;
  isPaused_ = value;
  notify();
}

void RecordingController::setCompressing(bool value) {
  if (isCompressing_ == value) return;
  isCompressing_ = value;
  notify();
}

void RecordingController::setProgress(std::optional<double> value) {
  if (progress_ == value) return;
  progress_ = value;
  notify();
}

void RecordingController::setLastError(std::optional<std::string> value) {
  if (lastError_ == value) return;
  lastError_ = std::move(value);
  notify();
}

void RecordingController::notify() {
  Q_EMIT changed();
  if (NotchRecorder::changed) NotchRecorder::changed();
}

}  // namespace pictrove
