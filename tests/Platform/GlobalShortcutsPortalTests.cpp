// The shortcuts through the GlobalShortcuts portal, against a portal of the
// test's own on a private session bus: a portal that restarts forgets its
// sessions, so the keys are bound again in a new one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "Platform/Wayland/Portals/Portal.h"
#include "Platform/Wayland/Portals/WaylandHotkeyBackend.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/OwnSessionBus.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// GlobalShortcuts as xdg-desktop-portal offers it, each request answered at once.
class FakeShortcutsPortal final : public QDBusVirtualObject {
 public:
  QStringList sessions;  // made, in order
  int binds = 0;
  QString boundSession;  // the session of the last BindShortcuts

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QVariantList arguments = message.arguments();
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
      if (message.member() != QStringLiteral("Get") || arguments.value(0).toString() != globalShortcuts) return false;
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
      return true;
    }
    if (message.interface() != globalShortcuts) return false;
    QVariantMap options = qdbus_cast<QVariantMap>(arguments.last());
    const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                            options.value(QStringLiteral("handle_token")).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QVariantMap results;
    if (message.member() == QStringLiteral("CreateSession")) {
      sessions << QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender + QLatin1Char('/') +
                      options.value(QStringLiteral("session_handle_token")).toString();
      results.insert(QStringLiteral("session_handle"), sessions.last());
    } else if (message.member() == QStringLiteral("BindShortcuts")) {
      ++binds;
      boundSession = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
    }
    QDBusMessage answer =
        QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    answer << 0u << results;
    connection.send(answer);
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

TEST(GlobalShortcutsPortal, ARestartedPortalGetsTheKeysInANewSession) {
  TemporaryFolder folder;
  OwnSessionBus session(folder.path());
  ASSERT_TRUE(session.ok());
  FakeShortcutsPortal portal;
  ASSERT_TRUE(session.serve("portal", Portal::path, portal, Portal::service, QDBusConnection::SubPath));
  QDBusConnection portalBus("portal");

  WaylandHotkeyBackend backend("no portal", WaylandHotkeyBackend::PortalUse::asked);
  backend.add(*Hotkey::withKey("4", HotkeyModifiers{HotkeyModifiers::controlBit | HotkeyModifiers::shiftBit}), 3);
  ASSERT_TRUE(serveEventsUntil([&] { return portal.binds == 1; })) << "the keys weren't bound";
  ASSERT_EQ(portal.sessions.size(), 1);

  // The portal goes and comes back: a new session, the keys bound in it.
  ASSERT_TRUE(portalBus.unregisterService(Portal::service));
  serveEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  ASSERT_TRUE(portalBus.registerService(Portal::service));
  ASSERT_TRUE(serveEventsUntil([&] { return portal.binds == 2; })) << "the keys weren't bound again";
  ASSERT_EQ(portal.sessions.size(), 2);
  EXPECT_EQ(portal.boundSession, portal.sessions[1]);
}

}  // namespace
}  // namespace pictrove
