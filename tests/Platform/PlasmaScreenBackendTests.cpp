// The screen on KDE Plasma against a KWin screenshot service of the test's
// own on a private session bus, which writes its pictures into the pipe it
// is handed, as KWin does, and grants or refuses as the case says; the
// portal behind it is a fake. KWin's pictures come with the pointer as the
// setting says; where KWin refuses, or has no such service, every still
// comes from the portal, and KWin isn't asked again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "Platform/Fake/FakeScreenBackend.h"
#include "Platform/Wayland/OutputLayout.h"
#include "Platform/Wayland/Plasma/PlasmaScreenBackend.h"
#include "tests/Support/Lanes.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

const QString handle = QStringLiteral("{4698e7a1-eed9-4dfb-8387-285b274f9e9c}");

// KWin's screenshot service: answers with the picture's form, then writes
// its pixels into the caller's pipe.
class FakeKWin final : public QDBusVirtualObject {
 public:
  bool grants = true;
  QImage picture;
  struct Call {
    QString method;
    QString target;  // the output's name or the window's id
    QVariantMap options;
  };
  std::vector<Call> calls;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QVariantList args = message.arguments();
    if (args.size() < 2) return false;
    Call call{message.member(), args.size() == 3 ? args[0].toString() : QString(),
              qdbus_cast<QVariantMap>(args[args.size() - 2])};
    calls.push_back(call);
    if (!grants) {
      bus.send(message.createErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"),
                                        QStringLiteral("The process is not authorized to take a screenshot")));
      return true;
    }
    if (call.method == QStringLiteral("CaptureWindow") && call.target != handle) {
      bus.send(message.createErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidWindow"),
                                        QStringLiteral("Invalid window requested")));
      return true;
    }
    const QDBusUnixFileDescriptor pipe = qvariant_cast<QDBusUnixFileDescriptor>(args.last());
    QVariantMap answer{{QStringLiteral("type"), QStringLiteral("raw")},
                       {QStringLiteral("format"), quint32(picture.format())},
                       {QStringLiteral("width"), quint32(picture.width())},
                       {QStringLiteral("height"), quint32(picture.height())},
                       {QStringLiteral("stride"), quint32(picture.bytesPerLine())}};
    bus.send(message.createReply(QVariant(answer)));
    // Small enough for the pipe's buffer: written at once, then closed.
    const int fd = ::dup(pipe.fileDescriptor());
    EXPECT_EQ(::write(fd, picture.constBits(), std::size_t(picture.sizeInBytes())), picture.sizeInBytes());
    ::close(fd);
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

QImage filled(QColor colour, QImage::Format format) {
  QImage image(40, 30, format);
  image.fill(colour);
  return image;
}

class PlasmaScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    environment = privateEnvironment(folder.path());
    bus.emplace(folder.path() / "bus", environment);
    ASSERT_FALSE(bus->address().empty());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app.emplace(argc, nullptr);
    ours.emplace(QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "ours"));
    desktop.emplace(QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "kwin"));
    ASSERT_TRUE(ours->isConnected() && desktop->isConnected());
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const Output output{screen->name().toStdString(), screen->geometry(), screen->devicePixelRatio()};
    display = OutputLayout::displays({output}, 0).front();
    portal.displayList = {display};
    portal.displayImages[display.id] = filled(Qt::blue, QImage::Format_RGB32);
    portal.desktopPickedWindow = filled(Qt::green, QImage::Format_RGB32);
    kwin.picture = filled(QColor(200, 40, 40), QImage::Format_ARGB32_Premultiplied);
  }

  void offerKWin() {
    ASSERT_TRUE(desktop->registerVirtualObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), &kwin));
    ASSERT_TRUE(desktop->registerService(QStringLiteral("org.kde.KWin.ScreenShot2")));
  }

  std::unique_ptr<PlasmaScreenBackend> make(std::optional<std::vector<KWinWindow>> windows = std::nullopt) {
    return std::make_unique<PlasmaScreenBackend>(
        portal, [windows] { return windows; }, *ours);
  }

  // A still as the capture flows take it: taken, then grabbed.
  GrabResult still(PlasmaScreenBackend& screen) {
    bool ready = false;
    screen.takeStill([&] { ready = true; });
    EXPECT_TRUE(serveEventsUntil([&] { return ready; }));
    return screen.grabDisplay(display, false);
  }

  static QColor colourOf(const GrabResult& grab) {
    const auto* shot = std::get_if<GrabbedImage>(&grab);
    if (shot == nullptr) return {};
    return shot->image.pixelColor(shot->image.width() / 2, shot->image.height() / 2);
  }

  TemporaryFolder folder;
  std::vector<std::string> environment;
  std::optional<PrivateBus> bus;
  int argc = 0;
  std::optional<QGuiApplication> app;
  std::optional<QDBusConnection> ours, desktop;
  DisplayInfo display;
  FakeScreenBackend portal;
  FakeKWin kwin;
};

TEST_F(PlasmaScreenFixture, KWinsStillsHaveThePointerAsTheSettingSays) {
  ASSERT_NO_FATAL_FAILURE(offerKWin());
  auto made = make();
  PlasmaScreenBackend& screen = *made;
  for (bool pointer : {false, true}) {
    SCOPED_TRACE(pointer);
    kwin.calls.clear();
    screen.drawPointerInStills(pointer);
    GrabResult grab = still(screen);
    EXPECT_EQ(colourOf(grab), QColor(200, 40, 40));
    ASSERT_EQ(kwin.calls.size(), 1u);
    EXPECT_EQ(kwin.calls[0].method, "CaptureScreen");
    EXPECT_EQ(kwin.calls[0].target, QGuiApplication::primaryScreen()->name());
    EXPECT_EQ(kwin.calls[0].options.value("include-cursor").toBool(), pointer);
    EXPECT_TRUE(kwin.calls[0].options.value("native-resolution").toBool());
    // An image of its own, in a form the encoders take, at the output's scale.
    const auto& shot = std::get<GrabbedImage>(grab);
    EXPECT_EQ(shot.image.format(), QImage::Format_ARGB32);
    EXPECT_DOUBLE_EQ(shot.scale, 40.0 / QGuiApplication::primaryScreen()->geometry().width());
  }
  EXPECT_EQ(portal.stillsTaken, 0);
  EXPECT_EQ(screen.grant(), PlasmaScreenBackend::Grant::granted);
}

// KWin refusing (a copy nobody installed) or without the service: the
// portal takes the stills and the window picks, and KWin isn't asked again.
TEST_F(PlasmaScreenFixture, WhereKWinRefusesThePortalTakesEveryStill) {
  struct Case {
    const char* name;
    bool offered;
    PlasmaScreenBackend::Grant grant;
  } cases[] = {{"refused", true, PlasmaScreenBackend::Grant::refused},
               {"no such service", false, PlasmaScreenBackend::Grant::absent}};
  kwin.grants = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.offered)
      ASSERT_NO_FATAL_FAILURE(offerKWin());
    else
      desktop->unregisterService(QStringLiteral("org.kde.KWin.ScreenShot2"));
    kwin.calls.clear();
    portal.stillsTaken = 0;
    auto made = make();
    PlasmaScreenBackend& screen = *made;
    EXPECT_EQ(colourOf(still(screen)), QColor(Qt::blue));
    EXPECT_EQ(screen.grant(), c.grant);
    EXPECT_EQ(colourOf(still(screen)), QColor(Qt::blue));
    EXPECT_EQ(portal.stillsTaken, 2);
    std::optional<GrabResult> picked;
    screen.pickWindow([&](std::optional<GrabResult> grab) { picked = std::move(grab); });
    ASSERT_TRUE(serveEventsUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(colourOf(*picked), QColor(Qt::green));
    EXPECT_EQ(kwin.calls.size(), c.offered ? 1u : 0u);
    EXPECT_TRUE(screen.windowsFrontToBack().empty());
  }
}

// Asked at the start without a picture: a window that can't be there tells
// a grant from a refusal.
TEST_F(PlasmaScreenFixture, TheGrantIsKnownBeforeTheFirstStill) {
  ASSERT_NO_FATAL_FAILURE(offerKWin());
  for (bool grants : {true, false}) {
    SCOPED_TRACE(grants);
    kwin.grants = grants;
    auto made = make();
    PlasmaScreenBackend& screen = *made;
    bool known = false;
    screen.ask([&] { known = true; });
    ASSERT_TRUE(serveEventsUntil([&] { return known; }));
    EXPECT_EQ(screen.grant(), grants ? PlasmaScreenBackend::Grant::granted : PlasmaScreenBackend::Grant::refused);
  }
}

// Capture Window takes KWin's active window, with its frame, in one call; a
// window the script listed is taken by KWin's id for it, and one that went
// meanwhile is a window gone.
TEST_F(PlasmaScreenFixture, WindowsComeFromKWinByTheirIds) {
  ASSERT_NO_FATAL_FAILURE(offerKWin());
  // Its frame smaller than KWin's picture, which has the shadow around it.
  const KWinWindow listed{handle, "Notes — Editor", "org.example.editor", 77, QRect(100, 50, 30, 20), true};
  const KWinWindow gone{"{00000000-0000-0000-0000-00000000abcd}", "Gone", "gone", 78, QRect(0, 0, 50, 50), false};
  auto made = make(std::vector<KWinWindow>{listed, gone});
  PlasmaScreenBackend& screen = *made;
  bool known = false;
  screen.ask([&] { known = true; });
  ASSERT_TRUE(serveEventsUntil([&] { return known; }));
  kwin.calls.clear();

  std::optional<GrabResult> picked;
  screen.pickWindow([&](std::optional<GrabResult> grab) { picked = std::move(grab); });
  ASSERT_TRUE(serveEventsUntil([&] { return picked.has_value(); }));
  EXPECT_EQ(colourOf(*picked), QColor(200, 40, 40));
  ASSERT_EQ(kwin.calls.size(), 1u);
  EXPECT_EQ(kwin.calls[0].method, "CaptureActiveWindow");
  EXPECT_TRUE(kwin.calls[0].options.value("include-decoration").toBool());

  const std::vector<WindowCandidate> windows = screen.windowsFrontToBack();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].title, "Notes — Editor");
  EXPECT_EQ(windows[0].appName, "org.example.editor");
  EXPECT_EQ(windows[0].ownerPID, 77);
  EXPECT_NE(windows[0].id, windows[1].id);
  struct Case {
    const char* name;
    const WindowCandidate& window;
    bool taken;
  } cases[] = {{"listed", windows[0], true}, {"gone since", windows[1], false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kwin.calls.clear();
    bool ready = false;
    screen.takeWindowStill(c.window.id, false, [&] { ready = true; });
    ASSERT_TRUE(serveEventsUntil([&] { return ready; }));
    ASSERT_EQ(kwin.calls.size(), 1u);
    EXPECT_EQ(kwin.calls[0].method, "CaptureWindow");
    GrabResult grab = screen.grabWindow(c.window.id, false);
    if (c.taken) {
      EXPECT_EQ(colourOf(grab), QColor(200, 40, 40));
      // As many pixels a point as the output has, whatever the shadow adds.
      EXPECT_DOUBLE_EQ(std::get<GrabbedImage>(grab).scale, QGuiApplication::primaryScreen()->devicePixelRatio());
    } else {
      ASSERT_TRUE(std::holds_alternative<CaptureError>(grab));
      EXPECT_EQ(std::get<CaptureError>(grab).kind, CaptureError::windowGone().kind);
    }
  }
}

// Only KWin's form of a window id reaches its screenshot service.
TEST(KWinWindowList, KeepsOnlyWindowsWithKWinsIds) {
  const auto listed = KWinWindowList::parse(QStringLiteral(
      R"([{"id": "{4698e7a1-eed9-4dfb-8387-285b274f9e9c}", "caption": "A", "app": "a", "pid": 5,
           "frame": [10, 20, 300, 200], "active": true},
          {"id": "--help", "caption": "B", "frame": [0, 0, 10, 10]},
          {"id": "{4698e7a1-eed9-4dfb-8387-285b274f9e9c} x", "caption": "C", "frame": [0, 0, 10, 10]},
          {"id": "{11111111-2222-3333-4444-555555555555}", "caption": "D", "frame": [0, 0, 0, 10]}])"));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().caption, "A");
  EXPECT_EQ(listed->front().frame, QRect(10, 20, 300, 200));
  EXPECT_FALSE(KWinWindowList::parse(QStringLiteral("{\"windows\": []}")));
  EXPECT_FALSE(KWinWindowList::parse(QStringLiteral("not json")));
}

}  // namespace
}  // namespace pictrove
