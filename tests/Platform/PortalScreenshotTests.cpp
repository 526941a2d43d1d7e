// Stills through the Screenshot portal, against a portal and a permission
// store of the test's own on a private session bus, with another program on
// that bus (gdbus) sending Response signals on our request's path as if it
// were the portal. Only the portal's answer counts, only a still where the
// portals write them is read and removed, and a refusal the desktop
// remembers is a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QUrl>

#include "Platform/Wayland/Portals/PermissionStore.h"
#include "Platform/Wayland/Portals/Portal.h"
#include "Platform/Wayland/Portals/PortalScreenshot.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/PortalPeer.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Permissions = QMap<QString, QStringList>;

QString uriOf(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(); }

int makePng(const std::string& colour, const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::string convert = QStandardPaths::findExecutable(QStringLiteral("convert")).toStdString();
  return runProgram(convert, {"-size", "4x3", "xc:" + colour, file.string()}).status;
}

// The Screenshot portal, answering when the test says, and the permission
// store's screenshot entry for unsandboxed programs.
class DesktopPeer final : public QDBusVirtualObject {
 public:
  std::optional<QDBusMessage> call;  // the Screenshot call, not answered yet
  QString request;                    // its Request object's path
  std::optional<QString> remembered;  // "yes" or "no"; none for no entry
  Permissions others;                 // other programs' answers in the same entry
  QDBusConnection connection{QString()};

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    connection = bus;
    if (message.member() == QStringLiteral("Lookup")) {
      Permissions table = others;
      if (remembered) table.insert(QString(), {*remembered});
      if (table.isEmpty())
        bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), "No entry"));
      else
        bus.send(message.createReply({QVariant::fromValue(table), QVariant::fromValue(QDBusVariant(0))}));
      return true;
    }
    if (message.member() != QStringLiteral("Screenshot")) return false;
    request = requestPathOf(message);
    call = message;
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  void answerCall() {
    connection.send(call->createReply(QVariant::fromValue(QDBusObjectPath(request))));
  }
  void respond(uint response, const QString& uri) {
    QVariantMap results;
    if (!uri.isEmpty()) results.insert(QStringLiteral("uri"), uri);
    connection.send(responseOn(request, response, results));
  }
};

TEST(PortalScreenshot, OnlyThePortalsAnswerCountsAndOnlyItsStill) {
  TemporaryFolder folder;
  std::vector<std::string> environment = privateEnvironment(folder.path());
  PrivateBus bus(folder.path() / "bus", environment);
  ASSERT_FALSE(bus.address().empty());
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  const fs::path home = folder.path() / "home";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  qDBusRegisterMetaType<Permissions>();
  QDBusConnection desktopBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "desktop");
  ASSERT_TRUE(desktopBus.isConnected());
  DesktopPeer desktop;
  ASSERT_TRUE(desktopBus.registerVirtualObject(Portal::path, &desktop, QDBusConnection::SubPath));
  ASSERT_TRUE(desktopBus.registerVirtualObject(PermissionStore::path, &desktop));
  ASSERT_TRUE(desktopBus.registerService(Portal::service));
  ASSERT_TRUE(desktopBus.registerService(PermissionStore::service));

  // A file of the person's, and the portal's stills where GNOME's go.
  const fs::path thesis = home / "Documents" / "thesis.png";
  const fs::path still = home / "Pictures" / "Screenshots" / "Screenshot.png";
  ASSERT_EQ(makePng("#102030", thesis), 0);

  enum class Spoof { none, beforeTheCallsAnswer, afterIt };
  struct Case {
    const char* name;
    Spoof spoof;
    QString spoofed;  // the Response's uri
    uint spoofedResponse;
    uint response;
    fs::path named;  // in the portal's own Response
    std::optional<QString> remembered;
    std::optional<QRgb> pixel;                  // the still read, or
    std::optional<CaptureError::Kind> failure;  // why none
    Permissions others = {};
  } cases[] = {
      {"a spoofer names the person's file before the portal's answer", Spoof::beforeTheCallsAnswer, uriOf(thesis), 0,
       0, still, QStringLiteral("yes"), qRgb(0x33, 0x66, 0xcc), std::nullopt},
      {"a spoofer refuses after the portal took the call", Spoof::afterIt, QString(), 2, 0, still, QStringLiteral("no"),
       qRgb(0x33, 0x66, 0xcc), std::nullopt},
      {"the portal names a file where portals don't write", Spoof::none, QString(), 0, 0, thesis, QStringLiteral("yes"),
       std::nullopt, CaptureError::Kind::failed},
      {"a no the desktop remembers", Spoof::none, QString(), 0, 2, {}, QStringLiteral("no"), std::nullopt,
       CaptureError::Kind::permissionMissing},
      {"ended for another reason", Spoof::none, QString(), 0, 2, {}, std::nullopt, std::nullopt,
       CaptureError::Kind::failed},
      {"another program's no isn't ours", Spoof::none, QString(), 0, 2, {}, QStringLiteral("yes"), std::nullopt,
       CaptureError::Kind::failed, Permissions{{QStringLiteral("org.example.Other"), {QStringLiteral("no")}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(makePng("#3366cc", still), 0);
    desktop.call.reset();
    desktop.remembered = c.remembered;
    desktop.others = c.others;
    PortalScreenshot portal;
    std::optional<PortalScreenshot::Result> result;
    portal.take(false, [&](PortalScreenshot::Result r) { result = std::move(r); });
    ASSERT_TRUE(serveEventsUntil([&] { return desktop.call.has_value(); }));

    auto spoof = [&] {
      ProgramOptions options;
      options.environment = environment;
      ProgramRun emitted = runProgram(
          "/usr/bin/gdbus",
          {"emit", "--session", "--object-path", desktop.request.toStdString(), "--signal",
           "org.freedesktop.portal.Request.Response", "uint32 " + std::to_string(c.spoofedResponse),
           c.spoofed.isEmpty() ? "@a{sv} {}" : "{'uri': <'" + c.spoofed.toStdString() + "'>}"},
          options);
      ASSERT_EQ(emitted.status, 0) << emitted.err;
    };
    if (c.spoof == Spoof::beforeTheCallsAnswer) spoof();
    // The spoofed signal is in before the call's answer.
    serveEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    desktop.answerCall();
    if (c.spoof == Spoof::afterIt) {
      serveEventsUntil([] { return false; }, std::chrono::milliseconds(200));
      spoof();
      serveEventsUntil([] { return false; }, std::chrono::milliseconds(200));
      EXPECT_FALSE(result) << "a spoofed answer was taken";
    }
    desktop.respond(c.response, c.named.empty() ? QString() : uriOf(c.named));
    ASSERT_TRUE(serveEventsUntil([&] { return result.has_value(); })) << "no answer";
    if (c.pixel) {
      ASSERT_TRUE(result->image) << (result->error ? result->error->message() : "");
      EXPECT_EQ(result->image->pixel(1, 1) & 0xffffff, *c.pixel & 0xffffff);
      EXPECT_FALSE(fs::exists(still)) << "the portal's still stayed";
    } else {
      ASSERT_TRUE(result->error);
      EXPECT_EQ(result->error->kind, *c.failure) << result->error->message();
    }
    EXPECT_TRUE(fs::exists(thesis)) << "the person's file was removed";
  }

  // A request the portal never finishes ends all the same, with a sentence,
  // and the next one is answered as if nothing had happened. While the
  // desktop may be asking the person (it remembers no answer) the request
  // waits long; once the store has an answer, nobody is asked and a silence
  // is a request the portal lost.
  enum class Stop { leavesBeforeTheCallsAnswer, leavesAfterIt, backendLeaves, staysSilent };
  constexpr auto briefly = std::chrono::milliseconds(300), long_ = std::chrono::milliseconds(2500);
  const QString backend = QStringLiteral("org.freedesktop.impl.portal.desktop.test");
  struct Dead {
    const char* name;
    Stop stop;
    std::optional<QString> remembered;
    std::string sentence;
    bool asks;  // the person may be answering the desktop's question
  } dead[] = {
      {"the portal leaves the bus before it answers the call", Stop::leavesBeforeTheCallsAnswer, QStringLiteral("yes"),
       "The desktop's portal stopped before it answered. Try again.", false},
      {"the portal leaves the bus after taking the call", Stop::leavesAfterIt, QStringLiteral("yes"),
       "The desktop's portal stopped before it answered. Try again.", false},
      {"a backend behind the portal leaves the bus", Stop::backendLeaves, std::nullopt,
       "The desktop's portal stopped before it answered. Try again.", true},
      {"allowed before: nobody is asked, and a silence ends soon", Stop::staysSilent, QStringLiteral("yes"),
       "The desktop's portal didn't answer.", false},
      {"refused before: nobody is asked either", Stop::staysSilent, QStringLiteral("no"),
       "The desktop's portal didn't answer.", false},
      {"no answer remembered: the person may be reading the desktop's question", Stop::staysSilent, std::nullopt,
       "The desktop's portal didn't answer.", true},
  };
  ASSERT_TRUE(desktopBus.registerService(backend));
  for (const Dead& c : dead) {
    SCOPED_TRACE(c.name);
    desktop.call.reset();
    desktop.remembered = c.remembered;
    desktop.others = {};
    PortalScreenshot portal(nullptr, long_, briefly);
    std::optional<PortalScreenshot::Result> result;
    QElapsedTimer waited;
    waited.start();
    portal.take(false, [&](PortalScreenshot::Result r) { result = std::move(r); });
    ASSERT_TRUE(serveEventsUntil([&] { return desktop.call.has_value(); }));
    if (c.stop != Stop::leavesBeforeTheCallsAnswer) desktop.answerCall();
    if (c.stop != Stop::staysSilent) {
      // Let the call's answer arrive before the name goes, as it would.
      serveEventsUntil([] { return false; }, std::chrono::milliseconds(100));
      ASSERT_TRUE(desktopBus.unregisterService(c.stop == Stop::backendLeaves ? backend : Portal::service));
    }
    ASSERT_TRUE(serveEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(5))) << "no end";
    if (c.stop != Stop::staysSilent) {
      EXPECT_LT(waited.elapsed(), briefly.count() * 2) << "it waited";
    } else if (c.asks) {
      EXPECT_GT(waited.elapsed(), briefly.count() * 3) << "it ended as if nobody were asked";
    } else {
      EXPECT_LT(waited.elapsed(), long_.count() / 2) << "the wait for a person's answer ran out";
    }
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->message().substr(0, c.sentence.size()), c.sentence);
    if (c.stop != Stop::staysSilent)
      ASSERT_TRUE(desktopBus.registerService(c.stop == Stop::backendLeaves ? backend : Portal::service));

    ASSERT_EQ(makePng("#3366cc", still), 0);
    desktop.call.reset();
    std::optional<PortalScreenshot::Result> next;
    portal.take(false, [&](PortalScreenshot::Result r) { next = std::move(r); });
    ASSERT_TRUE(serveEventsUntil([&] { return desktop.call.has_value(); })) << "the next request wasn't sent";
    desktop.answerCall();
    desktop.respond(0, uriOf(still));
    ASSERT_TRUE(serveEventsUntil([&] { return next.has_value(); }));
    ASSERT_TRUE(next->image) << (next->error ? next->error->message() : "");
    EXPECT_EQ(next->image->pixel(1, 1) & 0xffffff, 0x3366ccu);
  }

  // A backend that dies with its window picker up closes the dialog, and
  // the portal may answer "cancelled" a moment before the bus tells of the
  // death: that is said, not taken for the person's Cancel, which stays
  // silent.
  for (bool dies : {true, false}) {
    SCOPED_TRACE(dies ? "the backend died" : "the person cancelled");
    desktop.call.reset();
    desktop.remembered = QStringLiteral("yes");
    PortalScreenshot portal;
    std::optional<PortalScreenshot::Result> result;
    portal.take(true, [&](PortalScreenshot::Result r) { result = std::move(r); });
    ASSERT_TRUE(serveEventsUntil([&] { return desktop.call.has_value(); }));
    desktop.answerCall();
    serveEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    desktop.respond(1, QString());
    if (dies) {
      serveEventsUntil([] { return false; }, std::chrono::milliseconds(30));
      ASSERT_TRUE(desktopBus.unregisterService(backend));
    }
    ASSERT_TRUE(serveEventsUntil([&] { return result.has_value(); }, std::chrono::seconds(5))) << "no end";
    if (dies) {
      EXPECT_FALSE(result->cancelled) << "taken for the person's Cancel";
      ASSERT_TRUE(result->error);
      EXPECT_EQ(result->error->message(), "The desktop's portal stopped before it answered. Try again.");
      ASSERT_TRUE(desktopBus.registerService(backend));
    } else {
      EXPECT_TRUE(result->cancelled);
      EXPECT_FALSE(result->error);
    }
  }
}

// The rule for the file itself: a fresh regular file of ours with one name,
// in a folder portals write to or one inside the pictures folder.
TEST(PortalScreenshot, AStillIsAFreshFileOfOursWherePortalsWrite) {
  TemporaryFolder folder;
  const fs::path pictures = folder.path() / "Pictures", temp = folder.path() / "tmp";
  const auto now = std::chrono::system_clock::now();
  const PortalScreenshot::Place place{{pictures, temp}, pictures, now};
  struct Case {
    const char* name;
    fs::path file;
    std::function<void(const fs::path&)> change;
    bool read;
  } cases[] = {
      {"in the temporary folder", temp / "out.png", nullptr, true},
      {"in a folder inside the pictures folder", pictures / "Capturas" / "a.png", nullptr, true},
      {"two folders down", pictures / "a" / "b" / "c.png", nullptr, false},
      {"beside them", folder.path() / "Documents" / "d.png", nullptr, false},
      {"older than the request", temp / "old.png",
       [&](const fs::path& f) { fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(1)); },
       false},
      {"with a second name", temp / "linked.png",
       [&](const fs::path& f) { fs::create_hard_link(f, folder.path() / "elsewhere.png"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(makePng("#3366cc", c.file), 0);
    if (c.change) c.change(c.file);
    auto read = PortalScreenshot::readAndRemove(uriOf(c.file), place);
    EXPECT_EQ(std::holds_alternative<QImage>(read), c.read);
    EXPECT_EQ(fs::exists(c.file), !c.read);
  }
}

}  // namespace
}  // namespace pictrove
