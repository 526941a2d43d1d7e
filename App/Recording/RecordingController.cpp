#include "App/Recording/RecordingController.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "App/Agents/AgentStageTimes.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Capture/ScreenPlacement.h"
#include "App/Notch/VideoCompressor.h"
#include "App/Recording/RecordingBorderWindow.h"
#include "App/Repro/ReproController.h"
#include "App/Recording/RecordingService.h"
#include "Background/Background.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/Json.h"
#include "Core/Base/FileMode.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Uuid.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Settings/FilenamePattern.h"
#include "Platform/AudioSource.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Platform/FrameSource.h"
#include "Platform/OwnWindows.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "Platform/DesktopBackend.h"
#include "Platform/ScreenBackend.h"
#include "Platform/Linux/Sound/WarmAudioSource.h"
#include "Recording/PartRecorder.h"
#include "Recording/RecordingSegments.h"
#include "Recording/WholeFragments.h"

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
std::variant<std::filesystem::path, std::string> place(const RecordingController::Move& move,
                                                       const std::filesystem::path& file,
                                                       const std::function<std::filesystem::path()>& name) {
  std::error_code error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path target = name();
    error = move(file, target).error;
    if (!error) return target;
    if (error != std::errc::file_exists) break;
  }
  return error.message();
}

// Moves a file into "Unsaved Recordings" under "Recording <start date>",
// never replacing anything; the new place or the reason. Only this user may
// read what is kept there.
std::variant<std::filesystem::path, std::string> keepUnsaved(const RecordingController::Move& move,
                                                             const std::filesystem::path& unsavedFolder,
                                                             const std::filesystem::path& file, Date startedAt,
                                                             const TimeZone& timeZone) {
  if (std::error_code error = PrivateDirectory::ensure(unsavedFolder)) return error.message();
  std::string base = "Recording " + timeZone.format(startedAt, "yyyy-MM-dd HH.mm.ss");
  std::string extension = FilePath::extension(file.filename().string());
  int number = 1;
  auto kept = place(move, file, [&] {
    std::string name = base + (number > 1 ? " " + std::to_string(number) : "");
    ++number;
    std::filesystem::path candidate = unsavedFolder / (extension.empty() ? name : name + "." + extension);
    while (isTaken(candidate)) {
      name = base + " " + std::to_string(number++);
      candidate = unsavedFolder / (extension.empty() ? name : name + "." + extension);
    }
    return candidate;
  });
  if (auto* path = std::get_if<std::filesystem::path>(&kept)) FileMode::makePrivate(*path);
  return kept;
}

// Saving moves files that may be large, across file systems: one at a time,
// off the GUI thread.
Background::Where saving() { return Background::lane("Recording"); }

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
  // The source stopped before its first picture (a desktop that said no):
  // a start that failed, with nothing to save.
  bool refused = false;

  Session(RecordingPlan plan) : plan(std::move(plan)) {}
  ~Session() {
    if (lock >= 0) ::close(lock);
  }
  std::filesystem::path joined() const { return scratchFolder / joinedName; }
};

struct RecordingController::Ahead {
  std::unique_ptr<FrameSource> frames;
  FrameSource::Request request;
};

struct RecordingController::Finished {
  std::optional<std::string> firstError;  // the first part that failed
  bool nothingRecorded = false;
  std::optional<std::string> joinProblem;  // the sentence about parts that didn't join
};

RecordingController::RecordingController(RecordingService& service, Services services)
    : service_(service), services_(std::move(services)) {}

RecordingController::~RecordingController() = default;

void RecordingController::prepare() {
  if (isRecording_ || isProcessing_ || isStarting_) return;
  if (!mediaLoaded_) {
    mediaLoaded_ = true;
    // The encoders' libraries are paged in on first use.
    Background::run(Background::pool(), [] { PartWriter::hasEncoder(PartWriter::Codec::h264); });
  }
  const RecordingPreferences& preferences = service_.preferences().recording;
  const AudioSource::Request sound{preferences.microphone, preferences.systemAudio};
  if (!sound.microphone && !sound.systemAudio) {
    prepared_.reset();
    return;
  }
  if (prepared_ && prepared_->isWarmFor(sound)) return;
  prepared_ = std::make_unique<WarmAudioSource>(services_.makeAudioSource());
  prepared_->warm(sound);
}

void RecordingController::unprepare() {
  prepared_.reset();
  ahead_.reset();
}

double RecordingController::elapsed(Date now) const { return clock_ ? clock_->elapsed(now) : 0; }

double RecordingController::elapsed() const { return elapsed(service_.now()); }

std::optional<double> RecordingController::firstPicture() const {
  return session_ && session_->recorder ? session_->recorder->firstPicture() : std::nullopt;
}

struct RecordingController::Planned {
  RecordingPlan plan;
  DisplayInfo display;
  Rect local;  // the area in the display's points, clipped to it
  FrameSource::Request frames;
};

std::variant<RecordingController::Planned, RecordingError> RecordingController::planFor(const RecordingTarget& target,
                                                                                        StartOptions options) const {
  ScreenBackend& screen = service_.desktop().screen;
  RecordingPreferences preferences = service_.preferences().recording;
  if (options.withoutSound) preferences.systemAudio = preferences.microphone = false;
  if (preferences.codec == RecordingPreferences::Codec::hevc && !PartWriter::hasEncoder(preferences.codec))
    preferences.codec = RecordingPreferences::Codec::h264;

  std::optional<DisplayInfo> display;
  for (const DisplayInfo& d : screen.displays())
    if (d.id == target.display.id) display = d;
  if (!display) return RecordingError::displayNotFound();

  RecordingPlan::Target planTarget = target.kind == RecordingTarget::Kind::display
                                         ? RecordingPlan::Target::display(display->pixelSize())
                                         : RecordingPlan::Target::area(target.rect, display->scale);
  Planned planned{RecordingPlan(planTarget, preferences), *display, {}, {}};
  // The area on the root, clipped to its display.
  planned.local = target.localRect().intersection(display->localBounds());
  if (planned.local.isEmpty()) return RecordingError::couldNotStart("the area isn't on its display.");
  QRect root =
      ScreenPlacement::screenRect(CaptureGeometry::global(planned.local, *display), screen.primaryScreenRect());
  planned.frames = {root.x(), root.y(), root.width(), root.height(), static_cast<int>(planned.plan.frameRate),
                    planned.plan.showsCursor};
  return planned;
}

void RecordingController::share(const RecordingTarget& target,
                                std::function<void(std::optional<RecordingError>)> answered) {
  ahead_.reset();
  if (isRecording_ || isProcessing_ || isStarting_) return answered(RecordingError::busy());
  auto planned = planFor(target, StartOptions());
  if (auto* error = std::get_if<RecordingError>(&planned)) {
    // Said as a start that failed is said.
    setLastError(error->message());
    return answered(*error);
  }
  auto ahead = std::make_unique<Ahead>();
  ahead->frames = services_.makeFrameSource();
  ahead->request = std::get<Planned>(planned).frames;
  FrameSource& frames = *ahead->frames;
  const FrameSource::Request request = ahead->request;
  ahead_ = std::move(ahead);
  // The answer of this share only: a later one replaces it.
  QPointer<RecordingController> self(this);
  frames.share(request, [self, asked = &frames, answered = std::move(answered)](std::optional<std::string> refusal) {
    if (!self || !self->ahead_ || self->ahead_->frames.get() != asked) return;
    if (!refusal) return answered(std::nullopt);
    self->ahead_.reset();
    RecordingError error = RecordingError::couldNotStart(*refusal);
    self->setLastError(error.message());
    answered(error);
  });
}

std::optional<RecordingError> RecordingController::start(const RecordingTarget& target, StartOptions options) {
  if (isRecording_ || isProcessing_ || isStarting_) return RecordingError::busy();
  isStarting_ = true;
  setLastError(std::nullopt);
  auto fail = [this](RecordingError error) {
    isStarting_ = false;
    prepared_.reset();
    setLastError(error.message());
    return error;
  };

  ScreenBackend& screen = service_.desktop().screen;
  // On X11 the permission is whether a grab works at all; a desktop that
  // shares its screen for recordings apart asks as this one starts.
  DesktopBackend& desktop = service_.desktop().backend;
  if (desktop.recordsFromStills() && !screen.probeGrab())
    return fail(RecordingError::screenRecordingDenied());

  auto planned = planFor(target, options);
  if (auto* error = std::get_if<RecordingError>(&planned)) return fail(*error);
  const DisplayInfo* display = &std::get<Planned>(planned).display;
  const Rect local = std::get<Planned>(planned).local;
  auto session = std::make_shared<Session>(std::get<Planned>(planned).plan);
  session->number = ++sessions_;
  session->target = target;
  session->target.display = *display;
  session->startedAt = service_.now();
  session->timeZone = service_.timeZone();
  const RecordingPlan& plan = session->plan;

  std::error_code error;
  error = PrivateDirectory::makeMissing(services_.scratchRoot.parent_path().parent_path());
  if (!error) error = PrivateDirectory::ensure(services_.scratchRoot.parent_path());
  if (!error) error = PrivateDirectory::ensure(services_.scratchRoot);
  if (error) return fail(RecordingError::couldNotStart(error.message() + "."));
  session->scratchFolder = services_.scratchRoot / Uuid::random().string();
  ownFolders_->add(session->scratchFolder);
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

  // A share asked ahead is taken only by the start it was asked for.
  const FrameSource::Request& request = std::get<Planned>(planned).frames;
  if (ahead_ && ahead_->request == request) session->frames = std::move(std::exchange(ahead_, nullptr)->frames);
  else session->frames = services_.makeFrameSource();
  const AudioSource::Request sound{plan.capturesMicrophone, plan.capturesSystemAudio};
  // A stream opened while the area was picked flows already: the first
  // picture needn't wait for it.
  // A stream opened for other sound (an agent's silent clip) is closed, never
  // left running unasked.
  const bool warm = prepared_ && prepared_->isWarmFor(sound);
  if (warm) session->sound = std::move(prepared_);
  else session->sound = services_.makeAudioSource();
  prepared_.reset();
  session->recorder = std::make_unique<PartRecorder>(*session->frames, *session->sound);
  PartRecorder::Setup setup;
  setup.frames = request;
  setup.writer.width = static_cast<int>(plan.width);
  setup.writer.height = static_cast<int>(plan.height);
  setup.writer.frameRate = static_cast<int>(plan.frameRate);
  setup.writer.codec = plan.codec;
  setup.sound = sound;
  setup.waitsForSound = !warm;
  setup.write = services_.writeParts;
  session->parts.push_back(session->scratchFolder / partName(1));
  // The recorder's threads tell this recording's controller, on the GUI
  // thread, while it lives.
  auto later = [self = QPointer<RecordingController>(this), number = session->number](auto told) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, number, told = std::move(told)] {
          if (self) told(*self, number);
        },
        Qt::QueuedConnection);
  };
  setup.firstPicture = [later](double taken) {
    later([taken](RecordingController& c, std::uint64_t number) { c.firstPictureTaken(number, taken); });
  };
  auto stopped = [later](const std::string& reason) {
    later([reason](RecordingController& c, std::uint64_t number) { c.streamStopped(reason, number); });
  };
  if (auto reason = session->recorder->start(setup, session->parts.front(), stopped)) {
    session->recorder.reset();
    removeScratch();
    return fail(RecordingError::couldNotStart(*reason));
  }

  // An area's border lies just outside it; a whole display gets none, since
  // X11 can't leave a window out of the recording. Where the desktop places
  // windows itself, the border could land inside the area: none either.
  const bool placesWindows = desktop.ownWindows().placesWindows();
  if (target.kind == RecordingTarget::Kind::area && placesWindows) {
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
  if (clock_) clock_->pause(service_.now());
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
  if (clock_) clock_->resume(service_.now());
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
  // A desktop that asks the person may say no before the first picture.
  session_->refused = !session_->recorder->firstPicture();
  setLastError(session_->refused ? RecordingError::couldNotStart(reason).message()
                                 : "The recording stopped early: " + reason);
  end(true);
}

void RecordingController::firstPictureTaken(std::uint64_t sessionNumber, double taken) {
  if (!isRecording_ || !session_ || session_->number != sessionNumber || !clock_ || clock_->isPaused() ||
      clock_->pausedTotal > 0)
    return;
  // The desktop may have asked the person first: the time shown counts from
  // the first picture, as the recording does.
  clock_ = RecordingClock(service_.now().adding(-std::max(0.0, FrameSource::now() - taken)));
  notify();
}

void RecordingController::end(bool streamStopped) {
  // What was on the screen when the person stopped is the end, however long
  // the sources take to stop.
  if (!streamStopped) session_->recorder->endAt(FrameSource::now());
  std::shared_ptr<Session> session = std::move(session_);
  session_.reset();
  isRecording_ = false;
  isProcessing_ = true;
  noteStartTimes(*session);
  session->border.reset();
  notify();
  if (auto handler = std::move(onEnd)) {
    onEnd = nullptr;
    handler();
  }
  // Our windows hidden for the recording come back.
  service_.desktop().surfaces.showOwnWindows();

  auto work = [session, move = services_.moveFile, unsaved = services_.unsavedFolder] {
    Finished outcome;
    outcome.firstError = session->recorder->stop();
    session->recorder.reset();
    session->frames.reset();
    session->sound.reset();
    // A part given up on may end in half a fragment: what is whole is kept.
    if (outcome.firstError == PartWriter::diskNotAnswering)
      for (const auto& part : session->parts) WholeFragments::keep(part);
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
      move(kept.front(), session->joined());
      std::vector<std::string> keptElsewhere;
      for (std::size_t i = 1; i < kept.size(); ++i) {
        auto moved = keepUnsaved(move, unsaved, kept[i], session->startedAt, session->timeZone);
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
  Background::run(saving(), this, std::move(work),
                  [this, session](Finished outcome) { finished(session, std::move(outcome)); });
}

void RecordingController::noteStartTimes(Session& session) const {
  // For bench/recording.sh: the border's first paint and the first picture,
  // in the stage-times file's form ("recording received=<µs> firstFrame=<µs>").
  const std::optional<std::string> file =
      service_.paths().environment ? service_.paths().environment(timesVariable) : std::nullopt;
  if (!file || !file->starts_with('/') || !session.border) return;
  const std::optional<double> painted = session.border->firstPainted();
  const std::optional<double> first = session.recorder ? session.recorder->firstPicture() : std::nullopt;
  if (!painted || !first) return;
  const double steadyNow = FrameSource::now();
  const auto systemNow = std::chrono::system_clock::now();
  auto onSystemClock = [&](double steady) {
    return systemNow - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(steadyNow - steady));
  };
  AgentStageTimes times{std::filesystem::path(*file)};
  times.begin("recording", onSystemClock(*painted));
  times.mark("firstFrame", onSystemClock(*first));
  times.finish();
}

void RecordingController::finished(std::shared_ptr<Session> session, Finished outcome) {
  // The recorder didn't wait for a disk that stopped answering; what it had
  // written is saved all the same.
  const bool stalled = outcome.firstError == PartWriter::diskNotAnswering;
  if (stalled) {
    setLastError("The recording couldn't be written: the disk isn't answering.");
    outcome.firstError.reset();
  }
  if (outcome.nothingRecorded) {
    if (!session->refused && !stalled)
      setLastError("The recording couldn't be saved. " +
                   outcome.firstError.value_or("It ended before the first picture of the screen was taken."));
    cleanUp(session, false);
    return;
  }
  if (outcome.firstError && !lastError_) setLastError("The recording ended early: " + *outcome.firstError);
  if (outcome.joinProblem) setLastError(*outcome.joinProblem);
  QPointer<RecordingController> self(this);
  // The trim window may be asked first; saving goes on once it answered.
  service_.trimBeforeSaving(session->joined(), [self, session](std::optional<std::string> problem) {
    if (!self) return;
    if (problem && !self->lastError_) self->setLastError(*problem);
    self->saveFinished(session);
  });
}

void RecordingController::saveFinished(std::shared_ptr<Session> session) {
  QPointer<RecordingController> self(this);
  save(session, [self, session](std::optional<std::string> failure) {
    if (!self) return;
    if (failure) self->keepAfterFailure(session, *failure);
    else self->cleanUp(session, false);
  });
}

void RecordingController::keepAfterFailure(std::shared_ptr<Session> session, const std::string& failure) {
  std::filesystem::path folder = service_.preferences().saveFolder(service_.paths().saveFolders, CaptureKind::recording);
  std::string sentence = "Couldn't save the recording to " + folder.string() + ": " + failure;
  using Kept = std::optional<std::variant<std::filesystem::path, std::string>>;
  auto work = [session, move = services_.moveFile, unsaved = services_.unsavedFolder]() -> Kept {
    if (!isTaken(session->joined())) return std::nullopt;
    return keepUnsaved(move, unsaved, session->joined(), session->startedAt, session->timeZone);
  };
  Background::run(saving(), this, std::move(work), [this, session, sentence](Kept kept) mutable {
    bool keepScratch = false;
    if (kept) {
      if (auto* path = std::get_if<std::filesystem::path>(&*kept)) {
        sentence += " It's kept in " + path->string() + ".";
        // Its repro steps stay with it.
        service_.repro().recordingFinished(*path);
      } else {
        keepScratch = true;
        sentence += " It's kept in " + session->joined().string() + ".";
      }
    }
    setLastError(sentence);
    cleanUp(session, keepScratch);
  });
}

void RecordingController::save(std::shared_ptr<Session> session,
                               std::function<void(std::optional<std::string>)> done) {
  std::filesystem::path recording = session->joined();
  if (!session->plan.postProcessing.compress) {
    saveWhole(session, recording, std::move(done));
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
      [self, session, recording, done = std::move(done)](VideoCompressor::Outcome outcome) {
        if (!self) return;
        self->setCompressing(false);
        if (auto* reason = std::get_if<std::string>(&outcome)) {
          self->saveWhole(session, recording, done);
          self->setLastError(couldNotCompress + *reason);
          return;
        }
        self->placeCompressed(session, recording, std::get<VideoCompressor::Result>(outcome), done);
      });
}

struct RecordingController::Placed {
  // The recording's size when the copy isn't smaller: nothing was moved.
  std::optional<std::uintmax_t> notSmallerThan;
  // Where the copy went, or why it couldn't.
  std::variant<std::filesystem::path, std::string> copy = std::string();
  // Where the uncompressed recording went when it couldn't stay beside it.
  std::optional<std::filesystem::path> originalKeptIn;
};

void RecordingController::placeCompressed(std::shared_ptr<Session> session, const std::filesystem::path& recording,
                                          const VideoCompressor::Result& result,
                                          std::function<void(std::optional<std::string>)> done) {
  std::filesystem::path folder = service_.preferences().saveFolder(service_.paths().saveFolders, CaptureKind::recording);
  auto work = [session, recording, result, folder, base = saveBaseName(session), move = services_.moveFile,
               unsaved = services_.unsavedFolder] {
    Placed placed;
    // A copy that isn't smaller helps nobody: the recording is saved as it is.
    std::error_code error;
    const auto recorded = std::filesystem::file_size(recording, error);
    if (!error && result.bytes >= 0 && std::uintmax_t(result.bytes) >= recorded) {
      placed.notSmallerThan = recorded;
      return placed;
    }
    error = PrivateDirectory::makeMissing(folder);
    if (error) {
      placed.copy = error.message();
      return placed;
    }
    std::optional<RecordingPlan::Destinations> destinations;
    const QSize pixels(int(result.pixelWidth), int(result.pixelHeight));
    auto originalFollows = [&] { return destinations && destinations->original.has_value(); };
    placed.copy = place(noted(move, session->scratchFolder, pixels, originalFollows), result.file, [&] {
      destinations = session->plan.destinations(folder, base, takenIn(folder));
      return destinations->final;
    });
    auto* final = std::get_if<std::filesystem::path>(&placed.copy);
    if (!final) return placed;
    // Made private in the scratch folder; in the save folder it is the person's.
    FileMode::makeKept(*final);
    if (destinations && destinations->original) {
      // Named after the copy's name as it landed, which a file made
      // meanwhile may have pushed on.
      auto original = place(noted(move, session->scratchFolder, pixels, nullptr), recording, [&] {
        return folder / RecordingPlan::originalName(final->filename().string(), takenIn(folder));
      });
      if (auto* path = std::get_if<std::filesystem::path>(&original)) {
        FileMode::makeKept(*path);
      } else {
        // The uncompressed file can't stay beside its copy: kept, and said.
        auto kept = keepUnsaved(move, unsaved, recording, session->startedAt, session->timeZone);
        if (auto* path = std::get_if<std::filesystem::path>(&kept)) placed.originalKeptIn = *path;
      }
    }
    return placed;
  };
  Background::run(saving(), this, std::move(work), [this, session, recording, result, done](Placed placed) {
    if (placed.notSmallerThan) {
      saveWhole(session, recording, done);
      setLastError("A compressed copy wouldn't be smaller than the recording (" + ByteCountText::file(result.bytes) +
                   " against " + ByteCountText::file(std::int64_t(*placed.notSmallerThan)) +
                   "), so the recording was saved as it is.");
      return;
    }
    if (auto* reason = std::get_if<std::string>(&placed.copy)) {
      saveWhole(session, recording, done);
      setLastError(couldNotCompress + *reason);
      return;
    }
    std::vector<std::string> notes;
    if (!result.metTarget)
      notes.push_back("The recording is too long to fit in " +
                      ByteCountText::file(session->plan.postProcessing.targetBytes) + ", so the smallest copy (" +
                      ByteCountText::file(result.bytes) + ") was saved.");
    if (placed.originalKeptIn)
      notes.push_back("The uncompressed recording couldn't be saved beside the compressed one, so it's kept in " +
                      placed.originalKeptIn->string() + ".");
    if (!notes.empty()) {
      std::string text;
      for (const auto& note : notes) text += (text.empty() ? "" : " ") + note;
      setLastError(text);
    }
    delivered(session, std::get<std::filesystem::path>(placed.copy),
              QSize(static_cast<int>(result.pixelWidth), static_cast<int>(result.pixelHeight)), done);
  });
}

void RecordingController::saveWhole(std::shared_ptr<Session> session, const std::filesystem::path& recording,
                                    std::function<void(std::optional<std::string>)> done) {
  std::filesystem::path folder = service_.preferences().saveFolder(service_.paths().saveFolders, CaptureKind::recording);
  using Moved = std::variant<std::filesystem::path, std::string>;
  auto work = [session, recording, folder, base = saveBaseName(session), move = services_.moveFile]() -> Moved {
    std::error_code error;
    error = PrivateDirectory::makeMissing(folder);
    if (error) return error.message();
    if (!isTaken(recording)) return std::string("the recording's file is missing.");
    const QSize pixels(int(session->plan.width), int(session->plan.height));
    auto moved = place(noted(move, session->scratchFolder, pixels, nullptr), recording,
                       [&] { return session->plan.destinations(folder, base, takenIn(folder)).final; });
    // Made private in the scratch folder; in the save folder it is the person's.
    if (auto* path = std::get_if<std::filesystem::path>(&moved)) FileMode::makeKept(*path);
    return moved;
  };
  Background::run(saving(), this, std::move(work), [this, session, done = std::move(done)](Moved moved) {
    if (auto* reason = std::get_if<std::string>(&moved)) {
      done(*reason);
      return;
    }
    delivered(session, std::get<std::filesystem::path>(moved),
              QSize(static_cast<int>(session->plan.width), static_cast<int>(session->plan.height)), done);
  });
}

void RecordingController::delivered(std::shared_ptr<Session>, const std::filesystem::path& file, QSize pixels,
                                    std::function<void(std::optional<std::string>)> done) {
  service_.recordingFinished(file, pixels);
  done(std::nullopt);
}

std::string RecordingController::saveBaseName(const std::shared_ptr<Session>& session) const {
  CaptureMode mode = session->target.kind == RecordingTarget::Kind::area ? CaptureMode::area : CaptureMode::fullScreen;
  FilenamePattern::Context context{CaptureKind::recording, mode, std::nullopt, session->startedAt, session->timeZone,
                                   std::nullopt};
  return FilenamePattern(service_.preferences().filenamePattern).baseName(context);
}

std::function<bool(const std::string&)> RecordingController::takenIn(const std::filesystem::path& folder) {
  // A repro sidecar left from an earlier recording takes its name too, so no
  // recording inherits old steps.
  return [folder](const std::string& name) {
    return isTaken(folder / name) || isTaken(folder / (FilePath::stem(name) + ".repro.json"));
  };
}

void RecordingController::cleanUp(std::shared_ptr<Session> session, bool keepScratch) {
  if (keepScratch) {
    ended();
    return;
  }
  Background::run(
      saving(), this,
      [folder = session->scratchFolder] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      },
      [this] { ended(); });
}

void RecordingController::ended() {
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


void RecordingController::recoverLeftovers(std::function<void(std::vector<std::filesystem::path>)> done) {
  // The zone names what is kept, and reading it loads the zone data: it is
  // read only once a killed run's folder is found, which a start seldom has.
  auto look = [scratchRoot = services_.scratchRoot] { return hasFolders(scratchRoot); };
  Background::run(saving(), this, std::move(look), [this, done = std::move(done)](bool found) mutable {
    if (!found) {
      if (done) done({});
      return;
    }
    auto work = [scratchRoot = services_.scratchRoot, unsaved = services_.unsavedFolder, move = services_.moveFile,
                 ours = ownFolders_, now = service_.now(), timeZone = service_.timeZone()] {
      return recover(scratchRoot, unsaved, move, *ours, now, timeZone);
    };
    Background::run(saving(), this, std::move(work), [this, done = std::move(done)](Recovered recovered) {
      // In History as they would have been, had the last run finished them.
      for (const auto& [file, pixels] : recovered.saved) service_.rememberSaved(file, pixels);
      if (done) done(recovered.kept);
    });
  });
}

bool RecordingController::hasFolders(const std::filesystem::path& scratchRoot) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(scratchRoot, error))
    if (entry.is_directory(error) && !entry.is_symlink(error)) return true;
  return false;
}

RecordingController::Move RecordingController::noted(const Move& move, const std::filesystem::path& folder,
                                                     QSize pixels, std::function<bool()> originalFollows) {
  return [move, folder, pixels, originalFollows](const std::filesystem::path& from, const std::filesystem::path& to) {
    const Json note = {{"from", from.filename().string()},
                       {"to", to.string()},
                       {"width", pixels.width()},
                       {"height", pixels.height()},
                       {"originalFollows", originalFollows && originalFollows()}};
    // Without its note a move is made all the same, as before there were notes.
    AtomicFile::write(folder / movingName, note.dump(), 0600);
    return move(from, to);
  };
}

namespace {

// The note's move, finished where the crash left it between its two steps:
// the recording's place in the save folder, or none.
std::optional<std::pair<std::filesystem::path, QSize>> finishNotedMove(const std::filesystem::path& folder,
                                                                       bool& movedOut, bool& originalFollows) {
  std::optional<std::string> text = AtomicFile::read(folder / RecordingController::movingName, 1 << 16);
  if (!text) return std::nullopt;
  const Json note = Json::parse(*text, nullptr, false);
  if (!note.is_object() || !note.contains("from") || !note["from"].is_string() || !note.contains("to") ||
      !note["to"].is_string())
    return std::nullopt;
  const std::filesystem::path from = folder / note["from"].get<std::string>();
  const std::filesystem::path to = note["to"].get<std::string>();
  // Only a file of this folder goes, and only once `to` holds the same bytes.
  if (from.parent_path() != folder || !from.has_filename() || !to.is_absolute()) return std::nullopt;
  originalFollows = note.value("originalFollows", false);
  if (!isTaken(from)) {
    // The move was whole before the crash: its file is not made again of the parts.
    movedOut = isTaken(to);
    return std::nullopt;
  }
  if (FileMove::finishInChild(from, to).error) return std::nullopt;
  movedOut = true;
  return std::pair{to, QSize(note.value("width", 0), note.value("height", 0))};
}

}  // namespace

RecordingController::Recovered RecordingController::recover(const std::filesystem::path& scratchRoot,
                                                            const std::filesystem::path& unsaved, const Move& move,
                                                            const OwnFolders& ours, Date now,
                                                            const TimeZone& timeZone) {
  Recovered recovered;
  std::vector<std::filesystem::path>& kept = recovered.kept;
  std::error_code error;
  if (!std::filesystem::is_directory(scratchRoot, error)) return recovered;
  for (const auto& entry : std::filesystem::directory_iterator(scratchRoot, error)) {
    std::filesystem::path folder = entry.path();
    if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
    // This run's own recordings are never leftovers, locked yet or not.
    if (ours.contains(folder)) continue;
    // A folder whose lock someone holds belongs to a running recording.
    int lock = ::open((folder / lockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    Date startedAt = now;
    if (lock >= 0) {
      if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        continue;
      }
      char text[64] = {};
      if (::read(lock, text, sizeof text - 1) > 0)
        if (auto date = Iso8601::parse(text)) startedAt = *date;
    }
    bool movedOut = false, originalFollows = false;
    if (auto saved = finishNotedMove(folder, movedOut, originalFollows)) recovered.saved.push_back(*saved);
    // A joined recording that wasn't saved yet, else the parts in order; none
    // once it went to the save folder, unless it was the compressed copy.
    std::vector<std::filesystem::path> files;
    const bool gone = movedOut && !(originalFollows && isTaken(folder / joinedName));
    if (gone) {
      // Nothing more of it to keep.
    } else if (isTaken(folder / joinedName) && !isEmptyFile(folder / joinedName)) {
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
      auto moved = keepUnsaved(move, unsaved, file, startedAt, timeZone);
      if (auto* path = std::get_if<std::filesystem::path>(&moved)) kept.push_back(*path);
      else allKept = false;
    }
    if (allKept) std::filesystem::remove_all(folder, error);
    if (lock >= 0) ::close(lock);
  }
  return recovered;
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
