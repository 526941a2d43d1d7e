/*
 * Asks the accessibility bus for its address without blocking and keeps whether one came. Callers
 * that ask during a running call share its answer, and elementsAnswer() returns the last one kept,
 * false until the first arrives.
 */
#include "Platform/Linux/Accessibility/DesktopAccessibilityProbe.h"

#include <utility>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pictrove {

DesktopAccessibilityProbe::DesktopAccessibilityProbe() {
  // An empty lambda, not an empty function: every waiting entry gets called.
  askAgain([] {});
}

bool DesktopAccessibilityProbe::elementsAnswer() const { return heard_->answers; }

void DesktopAccessibilityProbe::askAgain(std::function<void()> heard) {
  heard_->waiting.push_back(std::move(heard));
  if (heard_->asking) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    heard_->answers = false;
    // The list is emptied before the callbacks run, so one that asks again doesn't change the list
    // being walked.
    for (auto& waiting : std::exchange(heard_->waiting, {})) waiting();
    return;
  }
  heard_->asking = true;
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, patienceMilliseconds));
  // The lambda shares the state, so a reply may arrive after the probe is gone.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, state = heard_] {
    watcher->deleteLater();
    QDBusPendingReply<QString> reply = *watcher;
    state->answers = !reply.isError() && !reply.value().isEmpty();
    state->asking = false;
    for (auto& waiting : std::exchange(state->waiting, {})) waiting();
  });
}

}  // namespace pictrove
