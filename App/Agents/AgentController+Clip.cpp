// The record command: a short clip without sound of a display or an area,
// recorded by the application's one recorder without picker or stage, and
// answered with the saved file once the recorder has delivered it.
#include <QPointer>
#include <QTimer>

#include "App/Agents/AgentController.h"
#include "App/Agents/AgentFailure.h"
#include "App/Agents/AgentIndicator.h"
#include "App/Capture/CaptureSurfaces.h"
#include "App/Recording/RecordingController.h"
#include "App/History/HistoryService.h"
#include "Recording/MovieThumbnail.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Platform/FrameSource.h"

namespace pictrove {

namespace {
constexpr int pollMilliseconds = 200;
// The helper gives up 300 s after it sent the request; the answer has to be
// there before that.
constexpr double helperPatience = 300;
constexpr double answerMargin = 5;
}  // namespace

struct AgentController::Clip {
  AgentCommand command;
  AgentPlan plan;
  std::string client;
  std::function<void(AgentWireResponse)> reply;
  double seconds = 0;
  Date started;
  Date stopAt;  // once the first picture came
  Date giveUpAt;
  bool ranFullLength = false;
  bool stopped = false;
  // The length counts from the first picture, which a desktop that asks
  // the person first may hand over only a while after the start.
  bool timedFromFirstPicture = false;
};

bool AgentController::isRecordingClip() const { return uses_.recorder.agentClip; }

void AgentController::recordClip(const AgentCommand& command, const AgentPlan& plan, const std::string& client,
                                 std::function<void(AgentWireResponse)> reply) {
  auto clip = std::make_shared<Clip>();
  clip->command = command;
  clip->plan = plan;
  clip->client = client;
  clip->reply = std::move(reply);
  clip->seconds = std::get<AgentAction::Record>(command.action.value).seconds;
  auto fail = [this, clip](AgentExitCode code, const std::string& message) {
    uses_.recorder.agentClip = false;
    addLog(clip->client, clip->command, clip->plan.target, std::nullopt, false, AgentLogOutcome::failed);
    clip->reply(AgentWireResponse::failure(code, message, clip->command.json));
    turnEnded({});
  };
  if (!plan.display || !plan.rect) return fail(AgentExitCode::failed, "There is nothing to record.");
  RecordingTarget target = *plan.rect == plan.display->localBounds()
                               ? RecordingTarget::wholeDisplay(*plan.display)
                               : RecordingTarget::area(*plan.display, *plan.rect);
  finishedRecording_.reset();
  uses_.recorder.agentClip = true;
  clip->started = hooks_.now();
  QPointer<AgentController> self(this);
  // Our windows hide for the recording; the recorder shows them again when it ends.
  uses_.surfaces.hideOwnWindows([self, clip, target, fail] {
    if (!self) return;
    // Sound is off for this recording only; the settings stay as they are.
    RecordingController::StartOptions options;
    options.withoutSound = true;
    if (auto error = self->uses_.recorder.start(target, options)) {
      self->uses_.surfaces.showOwnWindows();
      return fail(AgentExitCode::failed, error->message());
    }
    clip->giveUpAt = self->requestArrived_.adding(helperPatience - answerMargin);
    self->waitForClip(clip);
  });
}

void AgentController::waitForClip(std::shared_ptr<Clip> clip) {
  RecordingController& recorder = uses_.recorder;
  Date now = hooks_.now();
  if (!clip->stopped) {
    if (auto first = recorder.firstPicture(); first && !clip->timedFromFirstPicture) {
      clip->timedFromFirstPicture = true;
      clip->stopAt = now.adding(clip->seconds - std::max(0.0, FrameSource::now() - *first));
    }
    // Before the first picture the desktop may still be asking the person.
    const bool running = !clip->timedFromFirstPicture || now < clip->stopAt;
    if (recorder.isRecording() && running && now < clip->giveUpAt) {
      QTimer::singleShot(pollMilliseconds, this, [this, clip] { waitForClip(clip); });
      return;
    }
    clip->stopped = true;
    clip->ranFullLength = recorder.isRecording();
    if (recorder.isRecording()) recorder.stop();
  }
  if ((recorder.isRecording() || recorder.isProcessing()) && now < clip->giveUpAt) {
    QTimer::singleShot(pollMilliseconds, this, [this, clip] { waitForClip(clip); });
    return;
  }
  finishClip(clip);
}

void AgentController::finishClip(std::shared_ptr<Clip> clip) {
  uses_.recorder.agentClip = false;
  auto answerFailure = [this, clip](std::exception_ptr error) {
    addLog(clip->client, clip->command, clip->plan.target, std::nullopt, false, AgentLogOutcome::failed);
    clip->reply(failure(error, clip->command.json));
    turnEnded({});
  };
  if (!finishedRecording_) {
    std::string message = uses_.recorder.lastError().value_or("The recording couldn't be saved.");
    return answerFailure(std::make_exception_ptr(AgentFailure(AgentExitCode::failed, message)));
  }
  std::filesystem::path saved = *finishedRecording_;
  AgentResult result(clip->command.action.name());
  try {
    result.file = saved.string();
    if (clip->command.out) {
      std::string name = saved.filename().string();
      std::string extension = FilePath::extension(name);
      std::filesystem::path copy = destination(clip->command.out, saved.parent_path(), FilePath::stem(name), extension,
                                               {Unicode::lowercased(extension)});
      std::error_code error;
      std::filesystem::copy_file(saved, copy, std::filesystem::copy_options::none, error);
      if (error) throw AgentFailure(AgentExitCode::failed, error.message());
      result.file = copy.string();
    }
  } catch (...) {
    return answerFailure(std::current_exception());
  }
  result.kind = CaptureKind::recording;
  for (const HistoryEntry& entry : uses_.history.history().entries) {
    if (entry.path != saved.string()) continue;
    result.width = entry.pixelWidth;
    result.height = entry.pixelHeight;
    break;
  }
  result.date = clip->started;
  result.redacted = false;
  result.note = clip->ranFullLength ? "Video only. Recordings can't be redacted." : "Stopped early in Pictrove.";
  std::optional<QImage> preview = MovieThumbnail::firstFrame(saved, 600);
  addLog(clip->client, clip->command, clip->plan.target, result.file, false, AgentLogOutcome::done);
  indicator().show(clip->client, clip->command, std::filesystem::path(*result.file), preview);
  clip->reply(AgentWireResponse::success(result, clip->command.json));
  turnEnded({});
}

}  // namespace pictrove
