#include "Platform/Wayland/Portals/PortalBackends.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>

namespace pictrove {

PortalBackends::PortalBackends() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.freedesktop.impl.portal.desktop*"), bus,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalBackends::onOwnerChanged);
}

namespace {
// When a backend last came onto the bus; GUI thread.
QElapsedTimer& lastArrival() {
  static QElapsedTimer arrival;
  return arrival;
}
}  // namespace

bool PortalBackends::cameLately(std::chrono::milliseconds within) {
  return lastArrival().isValid() && lastArrival().elapsed() < within.count();
}

void PortalBackends::onOwnerChanged(const QString& name, const QString& before, const QString& after) {
  if (!after.isEmpty()) lastArrival().start();
  // Only a backend gone with nobody in its place.
  if (before.isEmpty() || !after.isEmpty()) return;
  auto it = restarted_.find(name);
  if (it != restarted_.end() && it->second.isValid() && it->second.elapsed() < restartsAtMost.count()) return;
  restarted_[name].start();
  // The bus starts only what its own service files name; no answer is waited for.
  QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("StartServiceByName"));
  start.setArguments({name, 0u});
  QDBusConnection::sessionBus().asyncCall(start);
}

}  // namespace pictrove
