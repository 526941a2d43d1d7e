// The save folder chosen through the desktop portal's file chooser, against
// a portal of the test's own on a private session bus: what it asks for, and
// which of its answers, another program's words, name a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QUrl>

#include "Platform/Linux/Files/PortalFolderChooser.h"
#include "Platform/Wayland/Portals/Portal.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/PortalPeer.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// The FileChooser portal: keeps the OpenFile call and answers when told.
class ChooserPeer final : public QDBusVirtualObject {
 public:
  // Keeps the last OpenFile call: each case waits for it to be filled, and the checks on the
  // arguments read it after the loop.
  std::optional<QDBusMessage> call;
  QString request;
  // QDBusConnection has no default constructor, so this begins unconnected; handleMessage puts the
  // real one here, and respond works only after that.
  QDBusConnection connection{QString()};

  // The reply carries only the path of the request. The person's choice comes later, as a Response
  // signal on that path, when the test calls respond.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (message.member() != QStringLiteral("OpenFile")) return false;
    connection = bus;
    request = requestPathOf(message);
    call = message;
    bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }

  // Without uris the key is left out altogether, so the "none" case tests a successful response
  // that has no such entry.
  void respond(uint response, const QStringList& uris) {
    QVariantMap results;
    if (!uris.isEmpty()) results.insert(QStringLiteral("uris"), uris);
    connection.send(responseOn(request, response, results));
  }
};

TEST(PortalFolderChooser, AsksForAFolderAndTakesOnlyAnExistingLocalOne) {
  TemporaryFolder folder;
  std::vector<std::string> environment = privateEnvironment(folder.path());
  PrivateBus bus(folder.path() / "bus", environment);
  ASSERT_FALSE(bus.address().empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  int argc = 0;
  QCoreApplication app(argc, nullptr);

  // The space and the ü make the name differ from its form in a URI, so a chooser that skipped the
  // decoding would fail.
  const fs::path shots = folder.path() / "My Shots ü";
  fs::create_directories(shots);
  std::ofstream(folder.path() / "a file") << "x";
  // The slashes are exempt from the encoding, so they still separate folders; base has no slash at
  // its end.
  const std::string base = "file://" + QUrl::toPercentEncoding(QString::fromStdString(folder.path().string()), "/")
                                           .toStdString();
  PortalFolderChooser chooser;
  // Starts the choice, lets answer play the portal's part, then serves events until the callback
  // has run. If none comes, the default Answer is returned, so the test reports a failure instead
  // of reading an empty optional.
  auto ask = [&](std::function<void()> answer) {
    std::optional<FolderChooser::Answer> answered;
    chooser.choose({"Save to", "Save Here", shots, "x11:2a"}, [&](FolderChooser::Answer a) { answered = a; });
    answer();
    EXPECT_TRUE(serveEventsUntil([&] { return answered.has_value(); })) << "no answer";
    return answered.value_or(FolderChooser::Answer{});
  };

  // No portal on the bus: Qt's own dialog is the one to ask.
  EXPECT_EQ(ask([] {}).outcome, FolderChooser::Outcome::unavailable);

  // A second connection to the same bus, so the call and its answer travel as between two
  // programs. It is set up only now because the check above needs a bus without the portal.
  QDBusConnection desktopBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "desktop");
  ChooserPeer portal;
  // SubPath also hands this object the messages for paths below the portal's own. The object is in
  // place before the service name, so whoever sees the name finds it answering.
  ASSERT_TRUE(desktopBus.registerVirtualObject(Portal::path, &portal, QDBusConnection::SubPath));
  ASSERT_TRUE(desktopBus.registerService(Portal::service));

  using O = FolderChooser::Outcome;
  struct Case {
    const char* name;
    uint response;
    QStringList uris;
    O outcome;
    fs::path folder;
  };
  const Case cases[] = {
      {"a folder, its name percent-encoded", 0, {QString::fromStdString(base + "/My%20Shots%20%C3%BC/")}, O::chosen, shots},
      {"the same through localhost", 0, {QString::fromStdString("file://localhost" + base.substr(7) + "/My%20Shots%20%C3%BC")},
       O::chosen, shots},
      {"a file, not a folder", 0, {QString::fromStdString(base + "/a%20file")}, O::cancelled, {}},
      {"a folder that isn't there", 0, {QString::fromStdString(base + "/gone")}, O::cancelled, {}},
      {"another computer's", 0, {QStringLiteral("file://elsewhere/tmp")}, O::cancelled, {}},
      {"another scheme", 0, {QStringLiteral("sftp://host/tmp")}, O::cancelled, {}},
      {"a NUL inside", 0, {QString::fromStdString(base + "/My%20Shots%00/x")}, O::cancelled, {}},
      {"two at once", 0, {QString::fromStdString(base), QString::fromStdString(base)}, O::cancelled, {}},
      {"none", 0, {}, O::cancelled, {}},
      {"the person cancelled", 1, {QString::fromStdString(base)}, O::cancelled, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A call left from the case before would end the wait at once, and the response would go out
    // on the old request's path.
    portal.call.reset();
    FolderChooser::Answer answer = ask([&] {
      // An ASSERT in a lambda leaves only the lambda, so ask still goes on to wait for an answer.
      ASSERT_TRUE(serveEventsUntil([&] { return portal.call.has_value(); })) << "the portal wasn't asked";
      portal.respond(c.response, c.uris);
    });
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.folder, c.folder);
  }

  // What the portal was asked: a folder, over our window, from the folder now.
  ASSERT_TRUE(portal.call);
  // This is the last case's call; ask passes the same title, label, folder and window each time,
  // so any case would do.
  const QList<QVariant> arguments = portal.call->arguments();
  ASSERT_EQ(arguments.size(), 3);
  EXPECT_EQ(arguments[0].toString(), "x11:2a");
  EXPECT_EQ(arguments[1].toString(), "Save to");
  // A nested map arrives still marshalled, as a QDBusArgument, which qdbus_cast unpacks.
  const QVariantMap options = qdbus_cast<QVariantMap>(arguments[2]);
  EXPECT_TRUE(options.value("directory").toBool());
  EXPECT_EQ(options.value("accept_label").toString(), "Save Here");
  // The portal takes this folder as bytes with a NUL at the end, not as a string, so the
  // terminator is part of the expected value.
  EXPECT_EQ(options.value("current_folder").toByteArray(), QByteArray::fromStdString(shots.string()) + '\0');
}

}  // namespace
}  // namespace pictrove
