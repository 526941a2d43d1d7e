#include "App/Shell/IntentRunner.h"
#include "App/History/HistoryService.h"

#include <memory>

#include "App/Shell/AppModel.h"
#include "App/Shell/IntentRecorder.h"

namespace pictrove {

IntentRunner::IntentRunner(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

void IntentRunner::whenFlowEnds(AppModel& model, QObject* context, std::function<void()> done) {
  // The flow's screenshot is written off the GUI thread after the flow
  // ends; whoever asked for the capture expects its file.
  if (!model.isPicking()) {
    model.whenScreenshotsWritten(context, std::move(done));
    return;
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(&model.state(), &AppState::isPickingChanged, context,
                        [&model, context, connection, done = std::move(done)] {
                          if (model.isPicking()) return;
                          disconnect(*connection);
                          model.whenScreenshotsWritten(context, done);
                        });
}

bool IntentRunner::busy() const { return services_.model.isPicking(); }

void IntentRunner::whenIdle(QObject* context, std::function<void()> done) {
  whenFlowEnds(services_.model, context, std::move(done));
}

void IntentRunner::afterFlow(Done done) {
  whenFlowEnds(services_.model, this, [done = std::move(done)] { done(std::nullopt); });
}

void IntentRunner::run(IntentCommand command, Done done) {
  AppModel& model = services_.model;
  IntentRecorder& recorder = services_.recorder;
  switch (command) {
    case IntentCommand::captureArea:
      model.captureArea();
      return afterFlow(std::move(done));
    case IntentCommand::captureWindow:
      model.captureWindow();
      return afterFlow(std::move(done));
    case IntentCommand::captureFullScreen:
      model.captureFullScreen();
      return afterFlow(std::move(done));
    case IntentCommand::captureSameArea:
      model.captureSameArea();
      return afterFlow(std::move(done));
    case IntentCommand::toggleRecording:
      recorder.toggle([done = std::move(done)] { done(std::nullopt); });
      return;
    case IntentCommand::startRecording:
      if (!recorder.isRecording() && !recorder.isCountingDown()) {
        recorder.toggle([done = std::move(done)] { done(std::nullopt); });
        return;
      }
      return done(std::nullopt);
    case IntentCommand::stopRecording:
      if (recorder.isRecording()) recorder.stop();
      else if (recorder.isCountingDown()) recorder.cancelCountdown();
      return done(std::nullopt);
    case IntentCommand::openLastCapture:
      return openLastCapture(done);
  }
}

void IntentRunner::openLastCapture(const Done& done) {
  AppModel& model = services_.model;
  model.historyService().pruneHistory();
  std::vector<HistoryEntry> newest = model.history().recent(1);
  if (newest.empty()) return done(IntentProblem::noCaptures());
  const HistoryEntry& entry = newest.front();
  if (services_.activate) services_.activate();
  if (entry.kind == CaptureKind::recording) {
    if (services_.openInDefaultApp) services_.openInDefaultApp(entry);
    else model.historyService().openInDefaultApp(entry);
  } else {
    model.historyService().edit(entry);
  }
  done(std::nullopt);
}

}  // namespace pictrove
