#pragma once
// The intents as methods of the session-bus interface
// "dev.lumvik.Pictrove.Intents", beside the single instance's own on its name
// and object. Each method answers when its flow has ended; an IntentProblem
// becomes the error "dev.lumvik.Pictrove.Error.Problem" with its sentence.
// The property Recording follows the recorder, and its change is announced
// only when the value differs from the last one announced. Calls that come
// together (a burst of key presses) start their flows one at a time in the
// order they came, each in a turn of the event loop of its own, so that a
// burst never holds the loop for the time of all its captures.
#include <deque>
#include <functional>
#include <utility>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include "Core/Actions/ActionID.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Intents/IntentCommand.h"

namespace pictrove {

class IntentRecorder;
class IntentRunner;

class IntentService final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "dev.lumvik.Pictrove.Intents")
  Q_PROPERTY(bool Recording READ recording)

 public:
  // `object` is the exported object at `path` on `bus`; the service lives as
  // long as it does.
  IntentService(QObject* object, QDBusConnection bus, QString path, IntentRunner& runner, IntentRecorder& recorder);
  ~IntentService() override;

  bool recording() const;

 public Q_SLOTS:
  void CaptureArea(const QDBusMessage& message);
  void CaptureWindow(const QDBusMessage& message);
  void CaptureFullScreen(const QDBusMessage& message);
  void CaptureSameAreaAgain(const QDBusMessage& message);
  void StartOrStopRecording(const QDBusMessage& message);
  void RecordScreen(bool value, const QDBusMessage& message);
  void OpenLastCapture(const QDBusMessage& message);
  // What a desktop binding runs for a shortcut the launcher has no action
  // for (the forwarder's --shortcut): that shortcut's action, named as the
  // settings store it. Answered once the action has begun.
  void PerformShortcut(const QString& action, const QDBusMessage& message);
  // What a desktop binding runs for a catalogue action's own shortcut (the
  // forwarder's --action): the action with that id, as its key runs it.
  void PerformAction(const QString& action, const QDBusMessage& message);

 public:
  // Performs a shortcut's action as its key does.
  std::function<void(HotkeyAction)> performShortcut;
  // Performs a catalogue action as its own shortcut does; false when no
  // shortcut of that action is bound.
  std::function<bool(const ActionID&)> performAction;

 private:
  void perform(IntentCommand command, const QDBusMessage& message);
  void runNext();
  void recorderChanged();

  QDBusConnection bus_;
  QString path_;
  IntentRunner& runner_;
  IntentRecorder& recorder_;
  bool announced_;
  std::deque<std::pair<IntentCommand, QDBusMessage>> waiting_;
  QTimer next_;
};

}  // namespace pictrove
