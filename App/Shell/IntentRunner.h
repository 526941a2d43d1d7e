#pragma once
// Carries an intent's command out through the capture flows and the recorder and answers when
// the flow it started has ended: a picker closed, a capture delivered, a
// recording started or stopped.
#include <functional>
#include <optional>

#include <QObject>

#include "Core/History/HistoryEntry.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Intents/IntentCommand.h"
#include "Intents/IntentProblem.h"

namespace pictrove {

class AppState;
class CaptureService;
class HistoryService;
class IntentRecorder;

class IntentRunner final : public QObject {
 public:
  struct Services {
    AppState& state;
    CaptureService& capture;
    HistoryService& history;
    IntentRecorder& recorder;
    // Brings the application forward before it opens a capture.
    std::function<void()> activate = nullptr;
    // Opens a recording in its default application; the history's when null.
    std::function<void(const HistoryEntry&)> openInDefaultApp = nullptr;
    // A capture turned away while the person picks, to be said to them.
    std::function<void(HotkeyAction)> refusedWhilePicking = nullptr;
  };

  using Done = std::function<void(std::optional<IntentProblem>)>;

  explicit IntentRunner(Services services, QObject* parent = nullptr);

  void run(IntentCommand command, Done done);

  // Runs `done` once the capture flow has ended and the screenshots it took
  // have their files: at once when none runs. Nothing runs when `context`
  // goes first.
  static void whenFlowEnds(AppState& state, CaptureService& capture, QObject* context, std::function<void()> done);
  // Whether `command` must wait for the flow under way to end: a capture
  // that comes while a flow finishes by itself does; one that comes while
  // the person picks or a countdown runs is refused at once, and the
  // recording commands never wait (they cancel a countdown).
  bool holds(IntentCommand command) const;
  void whenIdle(QObject* context, std::function<void()> done);

 private:
  void afterFlow(Done done);
  // The person is picking or counting down, in a capture or a recording.
  bool personAtPick() const;
  void openLastCapture(const Done& done);

  Services services_;
};

}  // namespace pictrove
