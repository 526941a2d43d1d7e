// The conversation with the ScreenCast portal, against a portal of the
// test's own on a private session bus: what is asked of the desktop, what
// each of its answers becomes, and which restore token is kept.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "Core/Base/DefaultsStore.h"
#include "Platform/Wayland/Portals/Portal.h"
#include "Platform/Wayland/Portals/ScreenCastSession.h"
#include "Platform/Wayland/Portals/ScreenCastTokens.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/OwnSessionBus.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::screencasttest {

// The portal's (ii) and (ua{sv}).
struct Pair {
  int a = 0, b = 0;
};
struct Stream {
  uint node = 0;
  QVariantMap properties;
};

// Without beginStructure and endStructure the two numbers would go out as separate values, ii
// instead of the struct (ii).
QDBusArgument& operator<<(QDBusArgument& out, const Pair& p) {
  out.beginStructure();
  out << p.a << p.b;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Pair& p) {
  in.beginStructure();
  in >> p.a >> p.b;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const Stream& s) {
  out.beginStructure();
  out << s.node << s.properties;
  out.endStructure();
  return out;
}
// Fields are read in the order they were written, node before properties; D-Bus values carry no
// field names to match them by.
const QDBusArgument& operator>>(const QDBusArgument& in, Stream& s) {
  in.beginStructure();
  in >> s.node >> s.properties;
  in.endStructure();
  return in;
}

}  // namespace pictrove::screencasttest

// This has to stand at global scope with full names, because the macro specialises a template of
// Qt's. The types need it to travel inside a QVariant.
Q_DECLARE_METATYPE(pictrove::screencasttest::Pair)
Q_DECLARE_METATYPE(pictrove::screencasttest::Stream)

namespace pictrove::screencasttest {
namespace {

const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

// ScreenCast as xdg-desktop-portal offers it: each request answered at once,
// Start with what the test set.
class FakePortal final : public QDBusVirtualObject {
 public:
  // When false, calls other than a session's Close are left unhandled, as if the desktop had no
  // such portal.
  bool present = true;
  bool silentStart = false;  // Start taken and never answered
  // The code Start's Response carries: 0 for a share, 1 when the person declined, 2 when it ended
  // another way.
  uint startResponse = 0;
  uint version = 4;
  uint cursorModes = 3;  // hidden and embedded
  QList<Stream> streams;
  // When empty, Start's results have no restore_token at all.
  QString nextToken;

  QVariantMap selected;  // SelectSources' options
  QString session;
  QStringList closed;
  int remote = -1;  // our end of the PipeWire remote handed out

  ~FakePortal() override {
    if (remote >= 0) ::close(remote);
  }

  // Returning true means the call was taken; false leaves it to QtDBus. Close, property reads and
  // OpenPipeWireRemote are answered in their reply. The other ScreenCast calls get a request path
  // as their reply and their outcome later, in a Response signal, so they share the code at the
  // end.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Taken before present is looked at, so closing a session is recorded whether or not the
    // portal offers ScreenCast.
    if (message.interface() == QStringLiteral("org.freedesktop.portal.Session") &&
        message.member() == QStringLiteral("Close")) {
      closed << message.path();
      connection.send(message.createReply());
      return true;
    }
    if (!present) return false;
    const QVariantList arguments = message.arguments();
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
        message.member() == QStringLiteral("Get") && arguments.value(0).toString() == screenCast) {
      const QString name = arguments.value(1).toString();
      if (name != QStringLiteral("version") && name != QStringLiteral("AvailableCursorModes")) return false;
      const uint value = name == QStringLiteral("version") ? version : cursorModes;
      // Properties.Get returns a D-Bus variant, hence the QDBusVariant inside the QVariant; a bare
      // uint would have signature u instead of v.
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (message.interface() != screenCast) return false;
    if (message.member() == QStringLiteral("OpenPipeWireRemote")) {
      int pair[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
      remote = pair[1];
      // QDBusUnixFileDescriptor duplicates the descriptor it is given, so our copy of pair[0] is
      // closed once the reply is sent.
      connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(pair[0]))));
      ::close(pair[0]);
      return true;
    }
    // CreateSession, SelectSources and Start differ in their first arguments, but each has its
    // options last.
    QVariantMap options = qdbus_cast<QVariantMap>(arguments.last());
    // The caller can work out the request path before it calls, and so listen for the Response in
    // time. A sender :1.42 with handle_token t1 gives the path ending in request/1_42/t1: the
    // colon is dropped and dots become underscores.
    const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                            options.value(QStringLiteral("handle_token")).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // The request path has already been returned, so the caller is left waiting for a Response
    // that doesn't come.
    if (silentStart && message.member() == QStringLiteral("Start")) return true;
    uint response = 0;
    QVariantMap results;
    if (message.member() == QStringLiteral("CreateSession")) {
      // Built like the request path, from the sender and the caller's token. It is kept so the
      // test can send Closed for this session and recognise its Close.
      session = QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender + QLatin1Char('/') +
                options.value(QStringLiteral("session_handle_token")).toString();
      results.insert(QStringLiteral("session_handle"), session);
    } else if (message.member() == QStringLiteral("SelectSources")) {
      selected = options;
    } else if (message.member() == QStringLiteral("Start")) {
      response = startResponse;
      // Streams and token go out only with a success; any other response has empty results.
      if (response == 0) {
        results.insert(QStringLiteral("streams"), QVariant::fromValue(streams));
        if (!nextToken.isEmpty()) results.insert(QStringLiteral("restore_token"), nextToken);
      }
    }
    QDBusMessage answer =
        QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    answer << response << results;
    connection.send(answer);
    return true;
  }

  QString introspect(const QString&) const override { return {}; }
};

// Builds a stream that says which part of the desktop it shows, which is what lets a share be
// matched to an output.
Stream streamAt(uint node, QRect area) {
  Stream s{node, {}};
  s.properties.insert(QStringLiteral("position"), QVariant::fromValue(Pair{area.x(), area.y()}));
  s.properties.insert(QStringLiteral("size"), QVariant::fromValue(Pair{area.width(), area.height()}));
  return s;
}

// One process, one bus: the application's session bus is the private one
// from the first use on, and the portal answers on a connection of its own.
TEST(ScreenCastSession, WhatTheDesktopIsAskedAndWhatItsAnswersBecome) {
  TemporaryFolder folder;
  OwnSessionBus session(folder.path());
  ASSERT_TRUE(session.ok());
  // QtDBus can't put a custom type on the bus before it is registered, so this comes before the
  // first Start. The list needs registering as well as its element.
  qDBusRegisterMetaType<Pair>();
  qDBusRegisterMetaType<Stream>();
  qDBusRegisterMetaType<QList<Stream>>();
  FakePortal portal;
  // With SubPath the portal also receives calls to paths below its own, such as Close on a
  // session's path.
  ASSERT_TRUE(session.serve("portal", Portal::path, portal, Portal::service, QDBusConnection::SubPath));
  // Names the connection that serve set up. Sending through it makes the portal the sender, and
  // the service name is given up and taken back on it further down.
  QDBusConnection portalBus("portal");

  // Tokens as the portal hands them out.
  const std::string oldToken = "3b1f2c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
  const std::string nextToken = "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b";
  // The displays stand side by side and index 0, Meta-0, is recorded throughout. A stream at x
  // 1280 is therefore the wrong display.
  const std::vector<Output> outputs{{"Meta-0", QRect(0, 0, 1280, 720), 1}, {"Meta-1", QRect(1280, 0, 1280, 720), 1}};
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // Meta-0's token before
    bool showsCursor;
    bool present;
    uint startResponse;
    QList<Stream> streams;
    std::optional<std::uint32_t> node;  // shared, or
    std::string ended;                  // the sentence
    std::optional<std::string> meta0, meta1;  // the tokens kept after
    // The default reads stored, so stored has to be declared earlier. Cases whose kept token is
    // dropped before asking set this to an empty string.
    std::string asked = stored.value_or("");  // the token the desktop is given
    uint cursorModes = 3;                     // what the desktop offers
  } cases[] = {
      {"a share of the remembered output", oldToken, true, true, 0, {streamAt(42, outputs[0].geometry)}, 42u, "",
       nextToken, std::nullopt},
      {"a portal that doesn't say where its stream is", std::nullopt, false, true, 0, {Stream{7, {}}}, 7u, "",
       nextToken, std::nullopt},
      {"the person says no", oldToken, false, true, 1, {}, std::nullopt,
       "The desktop didn't allow recording the screen.", std::nullopt, std::nullopt},
      {"the desktop ends it another way", std::nullopt, true, true, 2, {}, std::nullopt,
       "The desktop couldn't share the screen.", std::nullopt, std::nullopt},
      {"another display chosen", oldToken, true, true, 0, {streamAt(3, outputs[1].geometry)}, std::nullopt,
       "The desktop shared a different display from the one being recorded. Start the recording again and choose "
       "that display.",
       std::nullopt, nextToken},
      {"nothing shared", std::nullopt, true, true, 0, {}, std::nullopt, "The desktop shared no screen to record.",
       std::nullopt, std::nullopt},
      {"no ScreenCast portal", oldToken, true, false, 0, {}, std::nullopt,
       "The desktop's screen sharing portal didn't answer (", oldToken, std::nullopt},
      // A kept token the portal couldn't take is dropped, and the desktop asked anew.
      {"a token of 3 MB", std::string(3 * 1024 * 1024, 'a'), true, true, 0, {streamAt(42, outputs[0].geometry)}, 42u,
       "", nextToken, std::nullopt, ""},
      {"a token with a NUL", oldToken.substr(0, 9) + '\0' + oldToken.substr(10), true, true, 0,
       {streamAt(42, outputs[0].geometry)}, 42u, "", nextToken, std::nullopt, ""},
      {"a token that isn't a UUID, and a share that fails", std::string("old"), true, true, 2, {}, std::nullopt,
       "The desktop couldn't share the screen.", std::nullopt, std::nullopt, ""},
      // A mode the desktop doesn't offer fails its selection: its default stands.
      {"the pointer wanted where the desktop only hides it", oldToken, true, true, 0,
       {streamAt(42, outputs[0].geometry)}, 42u, "", nextToken, std::nullopt, oldToken, 1},
      {"no pointer wanted where the desktop only embeds it", oldToken, false, true, 0,
       {streamAt(42, outputs[0].geometry)}, 42u, "", nextToken, std::nullopt, oldToken, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, so the tokens checked at the end come from this case alone.
    MemoryDefaultsStore settings;
    if (c.stored) ScreenCastTokens::keep(settings, "Meta-0", *c.stored);
    portal.present = c.present;
    portal.startResponse = c.startResponse;
    portal.cursorModes = c.cursorModes;
    portal.streams = c.streams;
    portal.nextToken = QString::fromStdString(nextToken);
    // One portal serves all the cases, so what it recorded in the last one is cleared first.
    portal.selected.clear();
    portal.closed.clear();
    portal.session.clear();

    // Made with new so that it can be destroyed at a chosen point below, while the loop still runs
    // events to see the portal's Close.
    auto* session = new ScreenCastSession(settings, outputs, 0, c.showsCursor);
    std::optional<ScreenCastSession::Shared> shared;
    std::optional<std::string> ended;
    // The callbacks write to these locals, so the locals must outlive the session. The second
    // callback stays in use after a share is up: it also reports that the share ended.
    session->open([&](ScreenCastSession::Shared s) { shared = s; }, [&](const std::string& why) { ended = why; });
    ASSERT_TRUE(serveEventsUntil([&] { return shared || ended; })) << "no answer";

    if (c.node) {
      ASSERT_TRUE(shared) << ended.value_or("");
      EXPECT_EQ(shared->node, *c.node);
      EXPECT_GE(::fcntl(shared->fd, F_GETFD), 0) << "the remote's descriptor is ours";
      ::close(shared->fd);
    } else {
      ASSERT_TRUE(ended);
      // Only the beginning is compared, because the sentence for an absent portal goes on after
      // its bracket with a detail the case doesn't fix.
      EXPECT_EQ(ended->substr(0, c.ended.size()), c.ended);
    }
    // An absent portal receives no SelectSources, so there are no options to check.
    if (c.present) {
      EXPECT_EQ(portal.selected.value("types").toUInt(), 1u);
      EXPECT_EQ(portal.selected.value("multiple").toBool(), false);
      // The modes are bits, 1 for hidden and 2 for embedded. A desktop offering only 1 when the
      // pointer is wanted gives 1 & 2 = 0, so no cursor_mode may be sent.
      const uint wanted = c.showsCursor ? 2u : 1u;
      if (c.cursorModes & wanted) EXPECT_EQ(portal.selected.value("cursor_mode").toUInt(), wanted);
      else EXPECT_FALSE(portal.selected.contains("cursor_mode")) << "a mode the desktop doesn't offer was asked for";
      EXPECT_EQ(portal.selected.value("persist_mode").toUInt(), 2u);
      // A missing key reads as an empty string, so an empty asked also covers a request without
      // any token.
      EXPECT_EQ(portal.selected.value("restore_token").toString().toStdString(), c.asked);
    }
    // A token that was handed over is spent: a share stores its successor and a refusal leaves
    // none. With no portal the old one was never used and stays. If another display was chosen,
    // the new token is kept for that display.
    EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-0"), c.meta0);
    EXPECT_EQ(ScreenCastTokens::forOutput(settings, "Meta-1"), c.meta1);

    // The person stopping the share from the desktop ends it; another
    // program on the bus sending the same signal doesn't.
    if (shared) {
      ended.reset();
      // gdbus connects to the bus by itself, so its signal matches the real one in path, interface
      // and name and differs only in its sender.
      ProgramRun spoofed = runProgram("/usr/bin/gdbus", {"emit", "--session", "--object-path",
                                                          portal.session.toStdString(), "--signal",
                                                          "org.freedesktop.portal.Session.Closed", "@a{sv} {}"});
      ASSERT_EQ(spoofed.status, 0) << spoofed.err;
      // The condition is never true, so this serves events for the full 300 ms and gives the
      // signal time to arrive.
      serveEventsUntil([] { return false; }, std::chrono::milliseconds(300));
      EXPECT_FALSE(ended) << "a spoofed Closed ended the share";
      QDBusMessage closed = QDBusMessage::createSignal(portal.session, QStringLiteral("org.freedesktop.portal.Session"),
                                                       QStringLiteral("Closed"));
      closed << QVariantMap();
      portalBus.send(closed);
      ASSERT_TRUE(serveEventsUntil([&] { return ended.has_value(); }));
      EXPECT_EQ(*ended, "The desktop stopped sharing the screen.");
    }
    // Letting go of it closes the portal's session.
    const QString made = portal.session;
    delete session;
    // The path stays empty when the portal was absent, and then there is no session to close.
    if (!made.isEmpty()) {
      EXPECT_TRUE(serveEventsUntil([&] { return portal.closed.contains(made); })) << made.toStdString();
    }
  }

  // A portal that restarts forgets its sessions and requests: a share ends
  // when the portal leaves the bus, a Start never answered ends after the
  // wait, and the next share is made anew.
  portal.present = true;
  portal.startResponse = 0;
  portal.streams = {streamAt(42, outputs[0].geometry)};
  struct Stop {
    const char* name;
    bool silent;  // or the portal leaves once the share is up
    std::string ended;
  } stops[] = {
      {"the portal leaves the bus during a share", false,
       "The desktop's portal stopped, and the screen sharing with it. Start the recording again."},
      {"Start is never answered", true, "The desktop's portal didn't answer."},
  };
  for (const Stop& c : stops) {
    SCOPED_TRACE(c.name);
    MemoryDefaultsStore settings;
    portal.silentStart = c.silent;
    // The last argument shortens the wait for an answer to 700 ms, so the unanswered Start ends
    // well within the five seconds allowed below.
    auto session = std::make_unique<ScreenCastSession>(settings, outputs, 0, false, std::chrono::milliseconds(700));
    std::optional<ScreenCastSession::Shared> shared;
    std::optional<std::string> ended;
    session->open([&](ScreenCastSession::Shared s) { shared = s; }, [&](const std::string& why) { ended = why; });
    if (!c.silent) {
      ASSERT_TRUE(serveEventsUntil([&] { return shared.has_value(); }));
      ::close(shared->fd);
      // The connection stays open and only the name is given up. The bus announces that the name
      // has lost its owner, as it does when a portal exits.
      ASSERT_TRUE(portalBus.unregisterService(Portal::service));
    }
    ASSERT_TRUE(serveEventsUntil([&] { return ended.has_value(); }, std::chrono::seconds(5))) << "no end";
    EXPECT_EQ(ended->substr(0, c.ended.size()), c.ended);
    if (!c.silent) {
      // The name has to be back before the next session looks for the portal.
      ASSERT_TRUE(portalBus.registerService(Portal::service));
    }
    portal.silentStart = false;
    session.reset();

    // Uses the same bus and settings as the share that ended, to show that nothing left from it
    // stands in the way of a new one.
    ScreenCastSession next(settings, outputs, 0, false);
    std::optional<ScreenCastSession::Shared> again;
    next.open([&](ScreenCastSession::Shared s) { again = s; }, [&](const std::string& why) { ended = why; });
    ASSERT_TRUE(serveEventsUntil([&] { return again.has_value(); })) << *ended;
    EXPECT_EQ(again->node, 42u);
    ::close(again->fd);
  }
}

}  // namespace
}  // namespace pictrove::screencasttest
