/*
 * Carries out intent commands by calling the capture service, the recorder or the history, and
 * reports the end of each through `done`. Captures wait in whenFlowEnds, which watches the picking
 * flag of AppState and then the writing of the screenshots. IntentService asks holds() before
 * run() and uses whenIdle() to try again, so a capture that arrives while another finishes by
 * itself is delayed instead of refused.
 */
#include "App/Shell/IntentRunner.h"

#include <memory>

#include "App/Capture/CaptureService.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "App/Shell/IntentRecorder.h"

namespace pictrove {

IntentRunner::IntentRunner(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

void IntentRunner::whenFlowEnds(AppState& state, CaptureService& capture, QObject* context,
                                std::function<void()> done) {
  // The flow's screenshot is written off the GUI thread after the flow
  // ends; whoever asked for the capture expects its file.
  if (!state.isPicking()) {
    capture.whenScreenshotsWritten(context, std::move(done));
    return;
  }
  // The handle exists only after connect() returns, yet the lambda needs it to disconnect itself,
  // so both share it through a pointer that is filled in afterwards.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(&state, &AppState::isPickingChanged, context,
                        [&state, &capture, context, connection, done = std::move(done)] {
                          if (state.isPicking()) return;
                          // Makes the wait a single one: left connected, the lambda would call
                          // `done` again at the end of each later flow.
                          disconnect(*connection);
                          capture.whenScreenshotsWritten(context, done);
                        });
}

bool IntentRunner::personAtPick() const {
  return services_.capture.waitsForThePerson() || services_.recorder.isCountingDown();
}

bool IntentRunner::holds(IntentCommand command) const {
  switch (command) {
    case IntentCommand::captureArea:
    case IntentCommand::captureWindow:
    case IntentCommand::captureFullScreen:
    // With picking on and nobody needed, this is true and the command waits. With picking on
    // during a countdown it is false, so the command goes to run(), which answers it as refused.
    case IntentCommand::captureSameArea: return services_.state.isPicking() && !personAtPick();
    case IntentCommand::toggleRecording:
    case IntentCommand::startRecording:
    case IntentCommand::stopRecording:
    case IntentCommand::openLastCapture: return false;
  }
  return false;
}

void IntentRunner::whenIdle(QObject* context, std::function<void()> done) {
  whenFlowEnds(services_.state, services_.capture, context, std::move(done));
}

void IntentRunner::afterFlow(Done done) {
  // The empty optional means no problem. How the flow ended isn't looked at, so a picker closed
  // without a capture is answered the same way as a delivered one.
  whenFlowEnds(services_.state, services_.capture, this, [done = std::move(done)] { done(std::nullopt); });
}

void IntentRunner::run(IntentCommand command, Done done) {
  CaptureService& capture = services_.capture;
  IntentRecorder& recorder = services_.recorder;
  // A capture asked for while another flow runs is turned away by the gate:
  // it has ended, and says so now rather than when the other flow ends.
  const bool refused = services_.state.isPicking();
  // `refused` has to be read before the capture call, which may itself set the picking flag; read
  // afterwards, it could take this command's own flow for another one and answer too early.
  auto afterCapture = [this, refused](HotkeyAction action, Done done) {
    if (!refused) return afterFlow(std::move(done));
    if (services_.refusedWhilePicking) services_.refusedWhilePicking(action);
    done(std::nullopt);
  };
  switch (command) {
    case IntentCommand::captureArea:
      capture.captureArea();
      return afterCapture(HotkeyAction::captureArea, std::move(done));
    case IntentCommand::captureWindow:
      capture.captureWindow();
      return afterCapture(HotkeyAction::captureWindow, std::move(done));
    case IntentCommand::captureFullScreen:
      capture.captureFullScreen();
      return afterCapture(HotkeyAction::captureFullScreen, std::move(done));
    case IntentCommand::captureSameArea:
      capture.captureSameArea();
      return afterCapture(HotkeyAction::captureSameArea, std::move(done));
    case IntentCommand::toggleRecording:
      recorder.toggle([done = std::move(done)] { done(std::nullopt); });
      return;
    case IntentCommand::startRecording:
      // toggle() would stop a running recording or cancel a countdown, so a start asked for during
      // either does nothing and is still answered without a problem.
      if (!recorder.isRecording() && !recorder.isCountingDown()) {
        recorder.toggle([done = std::move(done)] { done(std::nullopt); });
        return;
      }
      return done(std::nullopt);
    case IntentCommand::stopRecording:
      // A running recording is stopped, a pending one is cancelled, and with neither the command
      // changes nothing and still succeeds.
      if (recorder.isRecording()) recorder.stop();
      else if (recorder.isCountingDown()) recorder.cancelCountdown();
      return done(std::nullopt);
    case IntentCommand::openLastCapture:
      return openLastCapture(done);
  }
}

void IntentRunner::openLastCapture(const Done& done) {
  HistoryService& history = services_.history;
  // Pruning comes before the lookup, so that the entry opened is one that pruning has kept.
  history.pruneHistory();
  std::optional<HistoryEntry> last = history.history().lastCapture();
  if (!last) return done(IntentProblem::noCaptures());
  // `last` is a local copy, so the entry stays valid whatever the calls below do to the history.
  const HistoryEntry& entry = *last;
  if (services_.activate) services_.activate();
  if (entry.kind == CaptureKind::recording) {
    if (services_.openInDefaultApp) services_.openInDefaultApp(entry);
    else history.openInDefaultApp(entry);
  } else {
    history.edit(entry);
  }
  done(std::nullopt);
}

}  // namespace pictrove
