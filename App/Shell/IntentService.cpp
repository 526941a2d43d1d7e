#include "App/Shell/IntentService.h"

#include <QVariantMap>

#include "App/Shell/IntentRecorder.h"
#include "App/Shell/IntentRunner.h"
#include "Intents/AppIntent.h"

namespace pictrove {

IntentService::IntentService(QObject* object, QDBusConnection bus, QString path, IntentRunner& runner,
                             IntentRecorder& recorder)
    : QDBusAbstractAdaptor(object),
      bus_(std::move(bus)),
      path_(std::move(path)),
      runner_(runner),
      recorder_(recorder),
      announced_(recorder.isRecording()) {
  recorder_.changed = [this] { recorderChanged(); };
  // A timer, not a posted call: the loop takes its own turn between two
  // flows (posted calls would all run in one pass).
  next_.setSingleShot(true);
  next_.setInterval(0);
  connect(&next_, &QTimer::timeout, this, [this] { runNext(); });
}

IntentService::~IntentService() { recorder_.changed = nullptr; }

bool IntentService::recording() const { return recorder_.isRecording(); }

void IntentService::recorderChanged() {
  bool now = recorder_.isRecording();
  if (now == announced_) return;
  announced_ = now;
  QDBusMessage signal = QDBusMessage::createSignal(path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << QString::fromUtf8(AppIntents::interfaceName.data(), qsizetype(AppIntents::interfaceName.size()))
         << QVariantMap{{QStringLiteral("Recording"), now}} << QStringList();
  bus_.send(signal);
}

void IntentService::perform(IntentCommand command, const QDBusMessage& message) {
  // The caller waits for the flow, which may wait for the person.
  message.setDelayedReply(true);
  waiting_.emplace_back(command, message);
  if (!next_.isActive()) next_.start();
}

void IntentService::runNext() {
  if (waiting_.empty()) return;
  // A capture that finishes by itself would turn the next one away unseen,
  // so that one starts once it has ended; the person picking is another
  // matter (the runner refuses a second capture then, and a record call
  // cancels the countdown).
  if (runner_.holds(waiting_.front().first)) {
    runner_.whenIdle(this, [this] { next_.start(); });
    return;
  }
  auto [command, message] = std::move(waiting_.front());
  waiting_.pop_front();
  QDBusConnection bus = bus_;
  runner_.run(command, [bus, message](std::optional<IntentProblem> problem) mutable {
    if (problem)
      bus.send(message.createErrorReply(
          QString::fromUtf8(AppIntents::problemErrorName.data(), qsizetype(AppIntents::problemErrorName.size())),
          QString::fromStdString(problem->message)));
    else bus.send(message.createReply());
  });
  // Armed once this flow has begun: the next comes in a later turn.
  if (!waiting_.empty()) next_.start();
}

void IntentService::CaptureArea(const QDBusMessage& message) { perform(IntentCommand::captureArea, message); }
void IntentService::CaptureWindow(const QDBusMessage& message) { perform(IntentCommand::captureWindow, message); }
void IntentService::CaptureFullScreen(const QDBusMessage& message) {
  perform(IntentCommand::captureFullScreen, message);
}
void IntentService::CaptureSameAreaAgain(const QDBusMessage& message) {
  perform(IntentCommand::captureSameArea, message);
}
void IntentService::StartOrStopRecording(const QDBusMessage& message) {
  perform(IntentCommand::toggleRecording, message);
}
void IntentService::RecordScreen(bool value, const QDBusMessage& message) {
  perform(AppIntents::named("RecordScreen")->commandFor(value), message);
}
void IntentService::OpenLastCapture(const QDBusMessage& message) { perform(IntentCommand::openLastCapture, message); }

void IntentService::PerformShortcut(const QString& action, const QDBusMessage& message) {
  HotkeyAction chosen{};
  if (!fromString(action.toStdString(), chosen) || !performShortcut) {
    message.setDelayedReply(true);
    bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                       QStringLiteral("Pictrove has no shortcut named \u201C%1\u201D.").arg(action)));
    return;
  }
  performShortcut(chosen);
}

void IntentService::PerformAction(const QString& action, const QDBusMessage& message) {
  if (!performAction || !performAction(ActionID(action.toStdString()))) {
    message.setDelayedReply(true);
    bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                       QStringLiteral("Pictrove has no shortcut for \u201C%1\u201D.").arg(action)));
  }
}

}  // namespace pictrove
