// `Pictrove --intent` while something holds Pictrove's name: the wait for
// its answer ends, and what happened is said.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include "App/Shell/IntentHandOff.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Takes the calls and answers none.
class SilentHolder final : public QDBusVirtualObject {
 public:
  // Returning true tells Qt the message is handled, so it sends no error reply and the caller
  // waits until its own time limit.
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
  QString introspect(const QString&) const override { return {}; }
};

TEST(IntentHandOff, AHolderThatDoesntAnswerAsPictroveEndsTheWaitWithASentence) {
  TemporaryFolder folder;
  PrivateBus bus(folder.path() / "bus", privateEnvironment(folder.path() / "private"));
  ASSERT_FALSE(bus.address().empty());
  QDBusConnection caller = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "hand-off caller");
  ASSERT_TRUE(caller.isConnected());
  const AppIntent& intent = *AppIntents::named("CaptureArea");
  // Without a holder the result is empty, which differs from the failures below: those carry
  // status 1 and a sentence.
  EXPECT_FALSE(handIntentToRunningInstance(caller, intent, std::chrono::seconds(1))) << "nobody holds the name";

  struct Case {
    const char* holder;
    bool hasPictrovesObject;
    std::string sentence;
  } cases[] = {
      {"a stuck Pictrove", true,
       "Pictrove didn't answer within 1 seconds: it may be stuck, or another program holds its name on the session "
       "bus."},
      {"another program", false, "Another program holds Pictrove's name on the session bus, so nothing was done."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    // Qt keeps connections by name, so each case uses its own name and closes it at the end; the
    // holder then really leaves the bus.
    const QString name = QString::fromUtf8(c.holder);
    {
      QDBusConnection holder = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
      ASSERT_TRUE(holder.isConnected());
      SilentHolder silent;
      if (c.hasPictrovesObject) {
        ASSERT_TRUE(holder.registerVirtualObject(QStringLiteral("/dev/lumvik/Pictrove"), &silent));
      }
      // The name is taken after the object is in place, so a call that finds the name also finds
      // the object.
      ASSERT_TRUE(holder.registerService(QStringLiteral("dev.lumvik.Pictrove")));
      // The limit of 1 second is the number quoted in the first sentence.
      auto handed = handIntentToRunningInstance(caller, intent, std::chrono::seconds(1));
      ASSERT_TRUE(handed);
      EXPECT_EQ(handed->status, 1);
      EXPECT_EQ(handed->sentence, c.sentence);
      holder.unregisterService(QStringLiteral("dev.lumvik.Pictrove"));
      // Must come before the block ends, because silent is destroyed there before holder, and the
      // connection stays open until disconnectFromBus.
      holder.unregisterObject(QStringLiteral("/dev/lumvik/Pictrove"));
    }
    QDBusConnection::disconnectFromBus(name);
  }
  QDBusConnection::disconnectFromBus("hand-off caller");
}

}  // namespace
}  // namespace pictrove
