// Whether the accessibility bus answers, asked on a session bus of the
// test's own where a stand-in of its launcher answers late or never: the
// asking never waits, and the answer kept is the one heard last. Asked on
// the GUI thread and waited for, a launcher still starting held the
// Settings window up to half a second for each section that asked.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTimer>

#include "Platform/Linux/Accessibility/DesktopAccessibilityProbe.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/OwnSessionBus.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// org.a11y.Bus, answering each GetAddress after `delay`, or never.
class Launcher final : public QDBusVirtualObject {
 public:
  std::optional<int> delay;
  int asked = 0;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("GetAddress")) return false;
    ++asked;
    if (!delay) return true;
    QTimer::singleShot(*delay, [message, connection] {
      connection.send(message.createReply(QStringLiteral("unix:path=/nowhere/at-spi")));
    });
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

TEST(DesktopAccessibilityProbe, AsksWithoutWaitingAndKeepsWhatItHeardLast) {
  TemporaryFolder folder;
  OwnSessionBus session(folder.path());
  ASSERT_TRUE(session.ok());
  Launcher launcher;
  launcher.delay = 300;
  ASSERT_TRUE(session.serve("launcher", QStringLiteral("/org/a11y/bus"), launcher, QStringLiteral("org.a11y.Bus")));

  auto heardWithin = [](DesktopAccessibilityProbe& probe, std::chrono::milliseconds limit) {
    bool heard = false;
    QElapsedTimer asking;
    asking.start();
    probe.askAgain([&] { heard = true; });
    EXPECT_LT(asking.elapsed(), 50) << "the asking waited for the answer";
    return serveEventsUntil([&] { return heard; }, limit);
  };

  QElapsedTimer made;
  made.start();
  DesktopAccessibilityProbe probe;
  EXPECT_LT(made.elapsed(), 50) << "making it waited for the bus";
  QElapsedTimer answering;
  answering.start();
  EXPECT_FALSE(probe.elementsAnswer()) << "nothing heard yet";
  EXPECT_LT(answering.elapsed(), 50) << "the answer waited for the bus";
  ASSERT_TRUE(heardWithin(probe, std::chrono::milliseconds(3000)));
  EXPECT_TRUE(probe.elementsAnswer());

  // A launcher that stopped answering: given up at the patience, and the
  // answer is no.
  launcher.delay.reset();
  QElapsedTimer silent;
  silent.start();
  ASSERT_TRUE(heardWithin(probe, std::chrono::milliseconds(3000)));
  EXPECT_GE(silent.elapsed(), DesktopAccessibilityProbe::patienceMilliseconds - 50);
  EXPECT_FALSE(probe.elementsAnswer());
}

}  // namespace
}  // namespace pictrove
