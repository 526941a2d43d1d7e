// Notifications through org.freedesktop.Notifications, against a server of
// the test's own on a private session bus: what is sent, and which answers
// count.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "Platform/Linux/Notifications/FreedesktopNotifications.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/OwnSessionBus.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// A notification server that reads bodies as markup and calls itself GNOME
// Shell, numbering its notices from 41; each Notify is kept as sent.
class FakeServer final : public QDBusVirtualObject {
 public:
  QList<QDBusMessage> notified;
  QList<uint> closed;
  uint next = 41;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == QStringLiteral("GetCapabilities")) {
      connection.send(message.createReply(QStringList{"actions", "body", "body-markup", "persistence"}));
      return true;
    }
    if (message.member() == QStringLiteral("GetServerInformation")) {
      connection.send(message.createReply({QStringLiteral("gnome-shell"), QStringLiteral("GNOME"),
                                           QStringLiteral("43.9"), QStringLiteral("1.2")}));
      return true;
    }
    if (message.member() == QStringLiteral("Notify")) {
      notified << message;
      const uint replaces = message.arguments().at(1).toUInt();
      connection.send(message.createReply(replaces != 0 ? replaces : next++));
      return true;
    }
    if (message.member() == QStringLiteral("CloseNotification")) {
      closed << message.arguments().at(0).toUInt();
      connection.send(message.createReply());
      return true;
    }
    return false;
  }
  QString introspect(const QString&) const override { return {}; }
};

void emitFrom(QDBusConnection& connection, const QString& member, const QVariantList& arguments) {
  QDBusMessage signal = QDBusMessage::createSignal(path, service, member);
  signal.setArguments(arguments);
  connection.send(signal);
}

// The urgency hint: 0 kept in the list without a banner.
int urgencyOf(const QDBusMessage& notify) {
  return qdbus_cast<QVariantMap>(notify.arguments().at(6)).value(QStringLiteral("urgency"), -1).toInt();
}

// The image-data hint's width, height and channels.
std::tuple<int, int, int> pictureOf(const QDBusMessage& notify) {
  const QVariantMap hints = qdbus_cast<QVariantMap>(notify.arguments().at(6));
  if (!hints.contains(QStringLiteral("image-data"))) return {0, 0, 0};
  const QDBusArgument data = hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
  int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
  bool alpha = false;
  QByteArray pixels;
  data.beginStructure();
  data >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
  data.endStructure();
  EXPECT_EQ(pixels.size(), stride * height);
  return {width, height, channels};
}

// One process, one bus: the application's session bus is the private one,
// and the server answers on a connection of its own.
TEST(FreedesktopNotifications, WhatIsSentAndWhichAnswersCount) {
  TemporaryFolder folder;
  OwnSessionBus session(folder.path());
  ASSERT_TRUE(session.ok());
  FakeServer server;
  ASSERT_TRUE(session.serve("server", path, server, service));
  QDBusConnection serverBus("server");
  QDBusConnection stranger = QDBusConnection::connectToBus(QString::fromStdString(session.address()), "stranger");
  ASSERT_TRUE(stranger.isConnected());

  FreedesktopNotifications notifications;
  ASSERT_TRUE(serveEventsUntil([&] { return notifications.showsPicturesAndActions(); }));

  std::vector<std::string> chosen;
  int dismissed = 0;
  auto notice = [&](std::string body) {
    DesktopNotice n;
    n.title = "Screenshot";
    n.body = std::move(body);
    n.picture = QImage(1200, 600, QImage::Format_RGB32);
    n.picture.fill(Qt::red);
    n.actions = {{"copy", "Copy"}};
    n.chosen = [&](const std::string& key, const std::string&) { chosen.push_back(key); };
    n.dismissed = [&] { ++dismissed; };
    return n;
  };

  // A file's name is shown as written, never read as markup; the picture
  // goes scaled down, with its alpha channel.
  const std::uint32_t first = notifications.show(notice("Tom & <b>Jerry</b>.png"));
  // Changed before the server named it: sent once it has.
  notifications.show(notice("second.png"), first);
  ASSERT_TRUE(serveEventsUntil([&] { return server.notified.size() == 2; }));
  EXPECT_EQ(server.notified[0].arguments().at(4).toString(), "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;.png");
  EXPECT_EQ(server.notified[0].arguments().at(5).toStringList(), (QStringList{"copy", "Copy"}));
  EXPECT_EQ(pictureOf(server.notified[0]), std::make_tuple(256, 128, 4));
  EXPECT_EQ(server.notified[1].arguments().at(1).toUInt(), 41u) << "in place of the first";
  EXPECT_EQ(server.notified[1].arguments().at(4).toString(), "second.png");

  // Only the server presses a notice's buttons.
  emitFrom(stranger, "ActionInvoked", {41u, QStringLiteral("copy")});
  emitFrom(serverBus, "ActionInvoked", {41u, QStringLiteral("copy")});
  ASSERT_TRUE(serveEventsUntil([&] { return !chosen.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(chosen, std::vector<std::string>{"copy"});
  // The server closes a notice whose button was used: that isn't the person
  // putting it away.
  emitFrom(serverBus, "NotificationClosed", {41u, 2u});

  const std::uint32_t other = notifications.show(notice("third.png"));
  ASSERT_TRUE(serveEventsUntil([&] { return server.notified.size() == 3; }));
  emitFrom(stranger, "NotificationClosed", {42u, 2u});
  emitFrom(serverBus, "NotificationClosed", {42u, 2u});
  ASSERT_TRUE(serveEventsUntil([&] { return dismissed > 0; }));
  EXPECT_EQ(dismissed, 1);

  // One closed by us before the server named it is closed once it has.
  const std::uint32_t closing = notifications.show(notice("fourth.png"));
  notifications.close(closing);
  ASSERT_TRUE(serveEventsUntil([&] { return !server.closed.isEmpty(); }));
  EXPECT_EQ(server.closed, QList<uint>{43u});
  EXPECT_NE(other, closing);

  // GNOME Shell draws three of a notice's buttons.
  ASSERT_TRUE(serveEventsUntil([&] { return notifications.buttonsDrawn() == std::optional<std::size_t>(3); }));

  // Before a screenshot the banners go: each notice that had one comes back
  // quiet in the list, under our number, with its buttons; a quiet one stays.
  const std::uint32_t told = notifications.show(notice("fifth.png"));
  DesktopNotice calm = notice("recording");
  calm.quiet = true;
  notifications.show(std::move(calm));
  ASSERT_TRUE(serveEventsUntil([&] { return server.notified.size() == 6; }));
  EXPECT_EQ(urgencyOf(server.notified[4]), 1);
  server.closed.clear();
  EXPECT_TRUE(notifications.quietBanners());
  ASSERT_TRUE(serveEventsUntil([&] { return server.notified.size() == 7; }));
  EXPECT_EQ(server.closed, QList<uint>{44u});
  const QDBusMessage again = server.notified[6];
  EXPECT_EQ(again.arguments().at(1).toUInt(), 0u) << "a new notice: a replaced one keeps its banner";
  EXPECT_EQ(again.arguments().at(4).toString(), "fifth.png");
  EXPECT_EQ(again.arguments().at(5).toStringList(), (QStringList{"copy", "Copy"}));
  EXPECT_EQ(urgencyOf(again), 0);
  EXPECT_FALSE(notifications.quietBanners()) << "none left";
  // The old one's closing isn't the person's; the new one's buttons work.
  emitFrom(serverBus, "NotificationClosed", {44u, 2u});
  chosen.clear();
  emitFrom(serverBus, "ActionInvoked", {46u, QStringLiteral("copy")});
  ASSERT_TRUE(serveEventsUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(dismissed, 1);
  notifications.close(told);
  ASSERT_TRUE(serveEventsUntil([&] { return server.closed.contains(46u); })) << "closed by our number";

  // Quieted before the server named it: once named it goes and comes back
  // quiet as a new notice, since one replaced in place keeps its banner.
  server.closed.clear();
  notifications.show(notice("sixth.png"));
  EXPECT_TRUE(notifications.quietBanners());
  ASSERT_TRUE(serveEventsUntil([&] { return server.notified.size() == 9; }));
  EXPECT_EQ(urgencyOf(server.notified[7]), 1);
  EXPECT_EQ(server.closed, QList<uint>{47u});
  EXPECT_EQ(server.notified[8].arguments().at(1).toUInt(), 0u);
  EXPECT_EQ(server.notified[8].arguments().at(4).toString(), "sixth.png");
  EXPECT_EQ(urgencyOf(server.notified[8]), 0);
}

}  // namespace
}  // namespace pictrove
