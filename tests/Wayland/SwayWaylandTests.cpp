// The application on a headless sway with two outputs and
// xdg-desktop-portal-wlr (tests/Wayland/desktop-session -d sway -o 2 -a):
// stills copied from the compositor and the area picker on each output,
// checked with ImageMagick and sway's own tree, keys typed with wtype. sway
// has no ScreenCast without DRM, so a recording here fails to start.
// Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string_view>

#include <QFile>
#include <QImage>

#include "Core/Base/Json.h"

namespace pictrove::waylandtest {
namespace {

// A socket between the application and sway's: every byte passed on both
// ways, on a thread of its own, and the link cut when the test says, as
// sway cuts it on an error or when it starts again at its socket.
class SwayLink {
 public:
  SwayLink(const fs::path& path, const std::string& sway) : sway_(sway) {
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    listens_ = listening_ >= 0 && path.string().size() < sizeof(address.sun_path) &&
               ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
               ::listen(listening_, 4) == 0 && ::pipe2(wake_, O_CLOEXEC) == 0;
    if (listens_) thread_ = std::thread([this] { pass(); });
  }
  ~SwayLink() {
    if (thread_.joinable()) {
      tell('q');
      thread_.join();
    }
    for (int fd : {listening_, wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool listens() const { return listens_; }
  // How many times the application linked so far.
  int links() const { return links_; }
  // Cuts the link there is; the next one is passed on again.
  void cut() { tell('c'); }

 private:
  void tell(char what) { [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &what, 1); }
  void drop(int& ours, int& theirs) {
    for (int* fd : {&ours, &theirs})
      if (*fd >= 0) ::close(*fd), *fd = -1;
  }
  void pass() {
    int ours = -1, theirs = -1;
    for (;;) {
      pollfd ready[4] = {{wake_[0], POLLIN, 0}, {listening_, POLLIN, 0}, {ours, POLLIN, 0}, {theirs, POLLIN, 0}};
      if (::poll(ready, 4, -1) < 0) continue;
      if (ready[0].revents != 0) {
        char what = 0;
        if (::read(wake_[0], &what, 1) != 1 || what == 'q') break;
        drop(ours, theirs);
        continue;
      }
      if (ready[1].revents != 0) {
        drop(ours, theirs);
        ours = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        theirs = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, sway_.data(), std::min(sway_.size(), sizeof(address.sun_path) - 1));
        if (ours < 0 || theirs < 0 || ::connect(theirs, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
          drop(ours, theirs);
        else ++links_;
        continue;
      }
      for (int side = 2; side < 4; ++side) {
        if (ready[side].revents == 0) continue;
        char buffer[65536];
        const ssize_t got = ::recv(ready[side].fd, buffer, sizeof buffer, 0);
        const int to = side == 2 ? theirs : ours;
        if (got <= 0 || ::send(to, buffer, std::size_t(got), MSG_NOSIGNAL) != got) {
          drop(ours, theirs);
          break;
        }
      }
    }
    drop(ours, theirs);
  }

  std::string sway_;
  int listening_ = -1;
  int wake_[2] = {-1, -1};
  bool listens_ = false;
  std::atomic<int> links_{0};
  std::thread thread_;
};

class SwayOnWayland : public AppOnWayland {
 protected:
  // Every window in sway's tree, with the output it is on and whether it floats.
  static void eachWindow(const std::function<void(const Json&, const QString& output, bool floating)>& seen) {
    ToolRun tree = run("swaymsg", {"-t", "get_tree", "-r"});
    std::function<void(const Json&, QString, bool)> walk = [&](const Json& node, QString output, bool floating) {
      if (!node.is_object()) return;
      if (node.value("type", "") == "output") output = QString::fromStdString(node.value("name", ""));
      if (node.value("name", Json()).is_string()) seen(node, output, floating);
      for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
          for (const Json& child : node[children])
            walk(child, output, floating || std::string_view(children) == "floating_nodes");
    };
    walk(Json::parse(tree.output.toStdString(), nullptr, false), QString(), false);
  }

  static QRect rectOf(const Json& node) {
    const Json& r = node["rect"];
    return QRect(r.value("x", -1), r.value("y", -1), r.value("width", 0), r.value("height", 0));
  }

  // The full-screen picker windows by output, where sway's tree has them.
  static std::map<QString, QRect> pickerWindows() {
    std::map<QString, QRect> found;
    eachWindow([&](const Json& node, const QString& output, bool) {
      if (node["name"] == "Pictrove Picker" && node.value("fullscreen_mode", 0) == 1) found[output] = rectOf(node);
    });
    return found;
  }

  // The app_id of every window of this process in sway's tree.
  static QStringList appIdsOf(qint64 pid) {
    QStringList ids;
    eachWindow([&](const Json& node, const QString&, bool) {
      if (node.value("pid", -1) == pid)
        ids << QString::fromStdString(node.value("app_id", Json("")).is_string() ? node["app_id"].get<std::string>()
                                                                                  : std::string());
    });
    return ids;
  }

  struct ShownWindow {
    QString output;
    QRect rect;
    bool floating = false;
  };
  // Whether sway's title `title` is the window called `name`.
  static bool named(const Json& title, const std::string& name) { return title.is_string() && title == name; }

  // The window called `name` where sway shows it.
  static std::optional<ShownWindow> shown(const std::string& name) {
    std::optional<ShownWindow> found;
    eachWindow([&](const Json& node, const QString& output, bool floating) {
      if (named(node["name"], name) && node.value("visible", false)) found = ShownWindow{output, rectOf(node), floating};
    });
    return found;
  }

  struct OurWindow {
    QRect rect;
    bool floating = false;
    bool focused = false;
    bool sticky = false;
  };
  // Every window of this process called `name`, mapped or not, by sway's tree.
  std::vector<OurWindow> windowsCalled(const std::string& name) {
    std::vector<OurWindow> found;
    eachWindow([&](const Json& node, const QString&, bool floating) {
      if (node.value("pid", -1) == app->processId() && named(node["name"], name))
        found.push_back({rectOf(node), floating, node.value("focused", false), node.value("sticky", false)});
    });
    return found;
  }

  // The name of the window sway gives the keyboard.
  static QString focusedWindow() {
    QString focused;
    eachWindow([&](const Json& node, const QString&, bool) {
      if (node.value("focused", false)) focused = QString::fromStdString(node["name"].get<std::string>());
    });
    return focused;
  }

  // A full-screen shot from the command a person binds.
  void boundFullScreenShot() {
    ToolRun shot = bound({"CaptureFullScreen"});
    EXPECT_EQ(shot.exitCode, 0) << shot.errors.toStdString();
  }

  // Pictrove up over the pattern, and the file of its full-screen shot from
  // the bound command; empty when none came.
  fs::path patternShot() {
    launch();
    cover("pattern");
    boundFullScreenShot();
    if (HasFatalFailure()) return {};
    return newCapture(saveFolder, 0);
  }

  // The cover, just started, as a person's window among others: tiled, not
  // full screen, with the keyboard.
  void coverTiled() {
    const qint64 pid = helpers.back()->processId();
    ToolRun tiled = run("swaymsg", {QString("[pid=%1] fullscreen disable").arg(pid)});
    ASSERT_EQ(tiled.exitCode, 0) << tiled.output.toStdString();
    ASSERT_TRUE(waitFor([&] { return coverFocused(); }, 10000ms)) << "the person's window never had the keyboard";
  }

  // Every frame sway draws from now on, as a screen recorder copies it,
  // held against the first (tests/Wayland/Peers/FrameWatch.cpp): `allowed`
  // names where frames may differ, "OUTPUT:x,y,w,h" each.
  std::unique_ptr<QProcess> watchFrames(const QStringList& allowed) {
    auto watch = std::make_unique<QProcess>();
    watch->setProcessEnvironment(environment());
    watch->start(PICTROVE_FRAME_WATCH, allowed);
    EXPECT_TRUE(watch->waitForStarted());
    QByteArray said;
    EXPECT_TRUE(waitFor([&] {
      watch->waitForReadyRead(100);
      said += watch->readAllStandardOutput();
      return said.contains("watching\n") || watch->state() == QProcess::NotRunning;
    }, 10000ms));
    EXPECT_TRUE(said.contains("watching\n")) << watch->readAllStandardError().toStdString();
    return watch;
  }
  // The frames that differed where they weren't allowed to, once the watch
  // ends; `frames`: how many it held against the first.
  static QStringList framesThatDiffered(QProcess& watch, long& frames) {
    watch.closeWriteChannel();
    EXPECT_TRUE(watch.waitForFinished(10000));
    EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
    QStringList differed;
    frames = -1;
    for (const QByteArray& line : watch.readAllStandardOutput().split('\n')) {
      if (line.startsWith("differs ")) differed << QString::fromUtf8(line);
      if (line.startsWith("frames ")) frames = line.mid(7).toLong();
    }
    return differed;
  }

  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop(), "sway");
    ASSERT_EQ(outputs().size(), 2) << "the suite runs on two outputs";
  }
};

// The desktop's command a person binds (the Shortcuts tab shows it: the
// forwarder beside the application) takes a still of the display straight
// from sway's screencopy, without asking the Screenshot portal, as the
// session bus's own monitor shows. The still is the display's own pixels,
// each in its place, the right way up and in the right channels.
TEST_F(SwayOnWayland, FullScreenStillCopiedFromTheCompositorWithoutThePortal) {
  QProcess monitor;
  monitor.start("dbus-monitor", {"--session", "interface='org.freedesktop.portal.Screenshot'"});
  ASSERT_TRUE(monitor.waitForStarted());
  // Up once it has said it listens.
  ASSERT_TRUE(monitor.waitForReadyRead(10000)) << "dbus-monitor didn't start";
  fs::path shot = patternShot();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(sizeOf(shot), "1280x720");
  EXPECT_EQ(differingPixels(patternFile({0, 0, 1280, 720}, 0), shot), 0);
  EXPECT_EQ(errors().find("Screen copy:"), std::string::npos) << errors();
  monitor.terminate();
  monitor.waitForFinished(3000);
  const QByteArray seen = monitor.readAll();
  EXPECT_FALSE(seen.contains("member=Screenshot")) << seen.toStdString();
}

// The card of the shot before is up when the next shot is taken, soon after
// it came: it leaves the screen for the still, which shows the desktop's
// background alone, and comes back. (The card floats: its going moves no
// other window.) The stills are looked at once all are taken, so that each
// shot follows the card before as closely as a person's second press can.
TEST_F(SwayOnWayland, TheCardOfTheShotBeforeIsNotInTheNextStill) {
  launch();
  const fs::path forwarder = fs::path(PICTROVE_APP).parent_path() / "Helpers" / "pictrove-intent";
  const QRect firstOutput(0, 0, 1280, 720);
  std::vector<fs::path> stills;
  for (std::size_t shot = 0; shot < 8; ++shot) {
    SCOPED_TRACE(shot);
    if (shot > 0) {
      // Up on the display the shot is of: sway maps it out of sight, then
      // moves it there.
      std::optional<ShownWindow> card;
      ASSERT_TRUE(waitFor([&] {
        return (card = shown("Pictrove Quick Access")).has_value() && firstOutput.contains(card->rect);
      }, 8000ms)) << (card ? "the card isn't on the display the shot is of; " : "no card after the shot before; ")
                  << errors();
      EXPECT_TRUE(card->floating);
    }
    QProcess bound;
    bound.setProcessEnvironment(environment());
    bound.start(QString::fromStdString(forwarder.string()), {"CaptureFullScreen"});
    ASSERT_TRUE(bound.waitForFinished(20000));
    EXPECT_EQ(bound.exitCode(), 0) << bound.readAllStandardError().toStdString();
    stills.push_back(newCapture(saveFolder, shot));
    ASSERT_FALSE(stills.back().empty());
  }
  for (std::size_t shot = 0; shot < stills.size(); ++shot) {
    SCOPED_TRACE(shot);
    EXPECT_EQ(sizeOf(stills[shot]), "1280x720");
    // sway's background (tests/Wayland/desktop-session) and nothing else.
    EXPECT_EQ(run("convert", {QString::fromStdString(stills[shot].string()), "-format", "%k", "info:"}).output.trimmed(),
              "1");
    EXPECT_EQ(pixel(stills[shot], 640, 360), "srgb(32,48,64)");
  }
  EXPECT_EQ(errors().find("Screen copy:"), std::string::npos) << errors();
}

// Every window of this process in sway's window events, by sway's id: its
// title and whether it was ever tiled.
std::map<int, std::pair<std::string, bool>> windowsOf(const QByteArray& events, qint64 pid) {
  std::map<int, std::pair<std::string, bool>> ours;
  for (const QByteArray& line : events.split('\n')) {
    Json event = Json::parse(line.toStdString(), nullptr, false);
    if (!event.is_object() || !event["container"].is_object()) continue;
    const Json& window = event["container"];
    if (window.value("pid", -1) != pid) continue;
    auto& [title, tiled] = ours[window.value("id", -1)];
    if (window["name"].is_string()) title = window["name"].get<std::string>();
    const Json& rect = window["rect"];
    tiled = tiled || (window.value("type", "") == "con" && rect.value("width", 0) > 1);
  }
  return ours;
}

// A shot from a bound key is on the clipboard without a click in any window
// of ours: wlroots drops a selection set with an input serial it never gave
// us, so the copy goes through its data-control protocol, and wl-paste reads
// the shot's own pixels. No window of ours tiles meanwhile, as sway's own
// window events show, so none of the person's moves.
TEST_F(SwayOnWayland, ABoundKeysShotReachesTheClipboardAndMovesNoWindow) {
  QProcess events;
  events.start("swaymsg", {"-t", "subscribe", "-m", "-r", "[\"window\"]"});
  ASSERT_TRUE(events.waitForStarted());
  fs::path shot = patternShot();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(shot.empty());
  ToolRun types;
  EXPECT_TRUE(waitFor([&] { return (types = run("wl-paste", {"--list-types"})).output.contains("image/png"); }, 5000ms))
      << "the clipboard offers: " << types.output.toStdString() << types.errors.toStdString() << "; " << errors();
  ToolRun png = run("wl-paste", {"--type", "image/png"});
  ASSERT_EQ(png.exitCode, 0) << png.errors.toStdString();
  fs::path pasted = home / "pasted.png";
  QFile file(QString::fromStdString(pasted.string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(png.output);
  file.close();
  EXPECT_EQ(sizeOf(pasted), "1280x720");
  EXPECT_EQ(differingPixels(shot, pasted), 0);
  EXPECT_TRUE(run("wl-paste", {"--list-types"}).output.contains("text/uri-list"));
  std::this_thread::sleep_for(500ms);
  events.terminate();
  events.waitForFinished(3000);
  for (const auto& [id, window] : windowsOf(events.readAllStandardOutput(), app->processId()))
    EXPECT_FALSE(window.second) << "tiled: " << window.first;
}

// The shot's copy is its file, read when wl-paste asks: byte for byte the
// file, and still what was copied once the file is gone.
TEST_F(SwayOnWayland, TheShotsCopyIsPastedFromItsFileAndOutlivesIt) {
  fs::path shot = patternShot();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(shot.empty());
  ASSERT_TRUE(waitFor([] { return run("wl-paste", {"--list-types"}).output.contains("image/png"); }, 5000ms))
      << errors();
  QFile file(QString::fromStdString(shot.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  for (int i = 0; i < 2; ++i) {
    ToolRun png = run("wl-paste", {"--type", "image/png"});
    ASSERT_EQ(png.exitCode, 0) << png.errors.toStdString();
    EXPECT_EQ(png.output.size(), bytes.size());
    EXPECT_TRUE(png.output == bytes);
  }
  fs::remove(shot);
  ToolRun gone = run("wl-paste", {"--type", "image/png"});
  EXPECT_TRUE(gone.output == bytes) << "the file removed";
  EXPECT_EQ(app->state(), QProcess::Running) << errors();
}

// The agent approval alert floats over the person's windows instead of
// taking a tile of its own and moving them aside.
TEST_F(SwayOnWayland, TheApprovalAlertFloats) {
  QProcess events;
  events.start("swaymsg", {"-t", "subscribe", "-m", "-r", "[\"window\"]"});
  ASSERT_TRUE(events.waitForStarted());
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}})");
  QProcess tool;
  tool.setProcessEnvironment(environment());
  tool.setWorkingDirectory(QString::fromStdString(home.string()));
  tool.start(QString::fromStdString(PICTROVE_CLI), {"shot", "--screen", "1", "--no-redact", "--json"});
  ASSERT_TRUE(tool.waitForStarted());
  std::optional<ShownWindow> alert;
  ASSERT_TRUE(waitFor([&] { return (alert = shown("Pictrove Agent Request")).has_value(); }, 10000ms))
      << "no approval alert; " << errors();
  EXPECT_TRUE(alert->floating) << "the alert took a tile";
  input.keys({"Tab", "space"});
  EXPECT_TRUE(tool.waitForFinished(30000));
  events.terminate();
  events.waitForFinished(3000);
  bool alertSeen = false;
  for (const auto& [id, window] : windowsOf(events.readAllStandardOutput(), app->processId())) {
    alertSeen = alertSeen || window.first == "Pictrove Agent Request";
    EXPECT_FALSE(window.second) << "tiled: " << window.first;
  }
  EXPECT_TRUE(alertSeen) << errors();
}

// The picker covers each output with a full-screen window of its own, as
// sway's own tree shows, and Escape cancels it without a file. (A headless
// sway's seat has no pointer for a drag: the drag is shown on GNOME.)
TEST_F(SwayOnWayland, AreaPickerCoversEachOutput) {
  launch();
  cover("pattern");
  auto capture = startIntent("CaptureArea");
  std::map<QString, QRect> pickers;
  ASSERT_TRUE(waitFor([&] { return (pickers = pickerWindows()).size() == 2; }, 8000ms))
      << pickers.size() << " picker windows; " << errors();
  EXPECT_EQ(pickers[outputs()[0]], QRect(0, 0, 1280, 720));
  EXPECT_EQ(pickers[outputs()[1]], QRect(1280, 0, 1280, 720));
  // Each names the application's launcher entry, as every window of ours
  // does but those sway keeps in place for us.
  QStringList ids = appIdsOf(app->processId());
  EXPECT_GE(ids.size(), 2) << ids.join(", ").toStdString();
  for (const QString& id : ids) EXPECT_EQ(id, "dev.lumvik.pictrove");

  input.keys({"Escape"});
  EXPECT_TRUE(waitFor([&] { return pickerWindows().empty(); })) << "Escape left the picker up";
  EXPECT_TRUE(capture->waitForFinished(10000));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(pngs(saveFolder).empty());
}

// Capture Window, where sway lets no program pick a window, opens the area
// picker, which says so and what to do instead, as tesseract reads it off
// the screen.
TEST_F(SwayOnWayland, CaptureWindowSaysWindowsCantBePickedAndOpensTheAreaPicker) {
  launch();
  cover("#2a7fd4");
  auto capture = startIntent("CaptureWindow");
  ASSERT_TRUE(waitFor([&] { return pickerWindows().size() == 2; }, 8000ms)) << errors();
  // Time for the picker to have drawn its hint.
  std::this_thread::sleep_for(800ms);
  const fs::path screen = home / "picker.png";
  ToolRun grim = run("grim", {"-o", outputs()[0], QString::fromStdString(screen.string())});
  ASSERT_EQ(grim.exitCode, 0) << grim.errors.toStdString();
  // Light text on a dark pill reads best dark on light, and larger.
  const QString legible = QString::fromStdString((home / "legible.png").string());
  ASSERT_EQ(run("convert", {QString::fromStdString(screen.string()), "-colorspace", "Gray", "-resize", "300%",
                            "-negate", legible}).exitCode, 0);
  ToolRun read = run("tesseract", {legible, "stdout"});
  const QString text = QString::fromUtf8(read.output).simplified();
  EXPECT_TRUE(text.contains("be picked on this desktop")) << text.toStdString();
  EXPECT_TRUE(text.contains("drag over the window")) << text.toStdString();
  input.keys({"Escape"});
  EXPECT_TRUE(waitFor([&] { return pickerWindows().empty(); })) << "Escape left the picker up";
  EXPECT_TRUE(capture->waitForFinished(10000));
  EXPECT_TRUE(pngs(saveFolder).empty());
}

// The area key pressed again while the picker is up is refused: its call
// is answered while the picker stays, after Escape no second picker comes,
// and the short notice (a window, or the desktop's notification) says the
// second didn't start.
TEST_F(SwayOnWayland, ASecondAreaCaptureWhileThePickerIsUpIsRefused) {
  Notifications notices;
  launch();
  cover("pattern");
  auto first = startIntent("CaptureArea");
  ASSERT_TRUE(waitFor([&] { return pickerWindows().size() == 2; }, 8000ms)) << errors();
  auto second = startIntent("CaptureArea");
  EXPECT_TRUE(second->waitForFinished(5000)) << "the second call waited for the picker";
  EXPECT_EQ(pickerWindows().size(), 2u);
  input.keys({"Escape"});
  EXPECT_TRUE(waitFor([&] { return pickerWindows().empty(); })) << "Escape left the picker up";
  EXPECT_TRUE(first->waitForFinished(10000));
  // Time for a queued second picker to show.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(pickerWindows().empty()) << "a second picker after Escape";
  EXPECT_TRUE(pngs(saveFolder).empty());
  const std::string said = "Capture Area didn't start: it was pressed while a capture waited for you.";
  bool windowSaid = false;
  eachWindow([&](const Json& node, const QString&, bool) { windowSaid = windowSaid || named(node["name"], said); });
  EXPECT_TRUE(windowSaid || notices.seen().contains(QString::fromStdString(said)))
      << "nothing said the second didn't start; " << errors();
}

// A desktop that won't share its screen: the recording's start fails with
// the desktop's sentence, and no file is saved or left behind.
TEST_F(SwayOnWayland, ARecordingTheDesktopWontShareFailsToStartAndLeavesNothing) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}})");
  AgentAnswer answer = askAllowed({"record", "3", "--json"});
  ASSERT_TRUE(answer.answered) << errors();
  EXPECT_EQ(answer.exitCode, 1);
  // The tool's JSON error goes to its standard error.
  EXPECT_NE((answer.out + answer.err).find("The recording couldn't start: The desktop couldn't share the screen."),
            std::string::npos)
      << answer.out << answer.err;
  std::error_code ignored;
  EXPECT_FALSE(fs::exists(saveFolder, ignored) && !fs::is_empty(saveFolder, ignored));
  fs::path scratch = home / "cache" / "pictrove" / "Pictrove Recordings";
  EXPECT_FALSE(fs::exists(scratch, ignored) && !fs::is_empty(scratch, ignored)) << scratch;
  EXPECT_EQ(errors().find("Segmentation"), std::string::npos);
}

// What Settings, Quick Access says of this desktop holds: the card floats
// where sway puts it, and the keyboard stays in the person's window, as
// sway's own tree says.
TEST_F(SwayOnWayland, TheCardLeavesTheKeyboardToThePersonsWindow) {
  launch();
  cover("#2a7fd4");
  ASSERT_TRUE(waitFor([&] { return coverFocused(); }, 10000ms)) << "the person's window never had the focus";
  boundFullScreenShot();
  if (HasFatalFailure()) return;
  // Over the cover, which is full screen, sway keeps the card out of sight.
  bool floats = false, mapped = false;
  ASSERT_TRUE(waitFor([&] {
    eachWindow([&](const Json& node, const QString&, bool floating) {
      if (named(node["name"], "Pictrove Quick Access")) mapped = true, floats = floating;
    });
    return mapped;
  }, 8000ms)) << errors();
  EXPECT_TRUE(floats);
  // Time for the focus to have moved.
  std::this_thread::sleep_for(1000ms);
  QString focused = focusedWindow();
  EXPECT_FALSE(named(Json(focused.toStdString()), "Pictrove Quick Access"));
  EXPECT_TRUE(coverFocused()) << "the keyboard went to " << focused.toStdString();
}

// Cards after several shots stand in the corner Settings names, newest
// nearest it, 16 points from both edges of what sway leaves to windows on the
// first output (`work`), one card height and 12 points apart, each floating
// where sway keeps it on every workspace, and none takes the keyboard from the person's window,
// as sway's own tree says.
class SwayCards : public SwayOnWayland {
 protected:
  // Where the newest card stands in `corner` of `work`, and the step down
  // the screen from one card to the next older.
  static std::pair<QPoint, int> slotsIn(const std::string& corner, QRect work) {
    const bool right = corner == "bottomRight" || corner == "topRight";
    const bool bottom = corner == "bottomRight" || corner == "bottomLeft";
    return {QPoint(right ? work.x() + work.width() - 16 - 220 : work.x() + 16,
                   bottom ? work.y() + work.height() - 16 - 148 : work.y() + 16),
            bottom ? -160 : 160};
  }

  // Whether `count` cards stand in their slots, sticky; `cards`: them, newest first.
  bool placed(QPoint newest, int step, int count, std::vector<OurWindow>& cards) {
    cards = windowsCalled("Pictrove Quick Access");
    std::sort(cards.begin(), cards.end(), [&](const OurWindow& a, const OurWindow& b) {
      return step < 0 ? a.rect.y() > b.rect.y() : a.rect.y() < b.rect.y();
    });
    if (int(cards.size()) != count) return false;
    for (int i = 0; i < count; ++i)
      if (cards[i].rect != QRect(newest + QPoint(0, i * step), QSize(220, 148)) || !cards[i].sticky) return false;
    return true;
  }

  void launchWithCardsIn(const std::string& corner) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessAutoDismiss": 0, )"
               R"("quickAccessCorner": ")" + corner + R"(", "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  }

  void stackIn(const std::string& corner, QRect work = QRect(0, 0, 1280, 720)) {
    const auto [newest, step] = slotsIn(corner, work);
    launchWithCardsIn(corner);
    cover("#2a7fd4");
    coverTiled();
    if (HasFatalFailure()) return;
    const long unfocusings = coverUnfocusings();
    constexpr int shots = 3;
    for (int shot = 0; shot < shots; ++shot) {
      boundFullScreenShot();
      ASSERT_FALSE(newCapture(saveFolder, shot).empty());
      ASSERT_TRUE(waitFor([&] { return int(windowsCalled("Pictrove Quick Access").size()) == shot + 1; }, 8000ms))
          << "no card for shot " << shot << "; " << errors();
    }
    std::vector<OurWindow> cards;
    // Where they settle: a card shown again after a capture stands off
    // every output until our move reaches it.
    EXPECT_TRUE(waitFor([&] { return placed(newest, step, shots, cards); }, 5000ms))
        << "the newest card is at " << cards.front().rect.x() << "," << cards.front().rect.y();
    ASSERT_EQ(cards.size(), std::size_t(shots));
    for (int i = 0; i < shots; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cards[i].rect, QRect(newest + QPoint(0, i * step), QSize(220, 148)));
      EXPECT_TRUE(cards[i].floating);
      EXPECT_TRUE(cards[i].sticky) << "the card stays behind on its workspace";
      EXPECT_FALSE(cards[i].focused);
      for (int j = i + 1; j < shots; ++j) EXPECT_FALSE(cards[i].rect.intersects(cards[j].rect)) << j;
    }
    // Not even for a moment.
    EXPECT_EQ(coverUnfocusings(), unfocusings) << "the keyboard went to " << focusedWindow().toStdString();
    EXPECT_TRUE(coverFocused());

    // The area picker has the keyboard while it is up; once it goes, sway
    // gives it to the person's window again, not to a card.
    auto capture = startIntent("CaptureArea");
    ASSERT_TRUE(waitFor([&] { return pickerWindows().size() == 2; }, 8000ms)) << errors();
    input.keys({"Escape"});
    EXPECT_TRUE(waitFor([&] { return pickerWindows().empty(); })) << "Escape left the picker up";
    EXPECT_TRUE(capture->waitForFinished(10000));
    EXPECT_TRUE(waitFor([&] { return focusedWindow() == "Colour"; }, 5000ms))
        << "the keyboard went to " << focusedWindow().toStdString();
    std::this_thread::sleep_for(500ms);
    for (const OurWindow& card : windowsCalled("Pictrove Quick Access")) EXPECT_FALSE(card.focused);
    EXPECT_EQ(focusedWindow(), "Colour");
  }
};

TEST_F(SwayCards, StackUpFromTheBottomRightCornerWithoutTheKeyboard) { stackIn("bottomRight"); }

TEST_F(SwayCards, StackDownFromTheTopLeftCornerWithoutTheKeyboard) { stackIn("topLeft"); }

// No frame sway draws shows a card anywhere but in the cards' column, as a
// screen recorder sees it: not as a card first shows, nor as the cards come
// back after the next shot's still. Each shot waits for the cards before to
// have settled and been on the screen a while, as a person's next shot does;
// the shots go on once the column is full (four cards on this output), so
// that many cards come back.
TEST_F(SwayCards, ShowOnlyInTheirColumnAsTheyComeAndComeBack) {
  const auto [newest, step] = slotsIn("bottomRight", QRect(0, 0, 1280, 720));
  launchWithCardsIn("bottomRight");
  cover("#2a7fd4");
  coverTiled();
  if (HasFatalFailure()) return;
  // The cards' column on the first output, a little wider than a card.
  const QRect column(newest.x() - 8, 0, 220 + 16, 720);
  std::unique_ptr<QProcess> frames = watchFrames({QString("%1:%2,%3,%4,%5")
                                                      .arg(outputs()[0])
                                                      .arg(column.x())
                                                      .arg(column.y())
                                                      .arg(column.width())
                                                      .arg(column.height())});
  if (HasFailure()) return;
  constexpr int shots = 6, fit = 4;
  std::vector<OurWindow> cards;
  for (int shot = 0; shot < shots; ++shot) {
    SCOPED_TRACE(shot);
    boundFullScreenShot();
    ASSERT_FALSE(newCapture(saveFolder, shot).empty());
    ASSERT_TRUE(waitFor([&] { return placed(newest, step, std::min(shot + 1, fit), cards); }, 8000ms))
        << cards.size() << " cards; " << errors();
    // Drawn where they stand before the next shot hides them.
    std::this_thread::sleep_for(300ms);
  }
  long seen = 0;
  const QStringList differed = framesThatDiffered(*frames, seen);
  EXPECT_TRUE(differed.isEmpty()) << differed.size() << " of " << seen << " frames showed something outside the "
                                  << "cards' column, first: " << differed.mid(0, 8).join("; ").toStdString();
  // The watch copied frames all along: the waits for the cards alone last
  // more than this many.
  EXPECT_GT(seen, shots * 10);
}

// Another program's bar along the bottom of the output (swaynag's, which
// sway leaves room for as for swaybar): the cards stand above it.
TEST_F(SwayCards, StackAboveABarAlongTheBottom) {
  auto bar = std::make_unique<QProcess>();
  bar->start("swaynag", {"--edge", "bottom", "--output", outputs()[0], "--message", "Another program's bar"});
  ASSERT_TRUE(bar->waitForStarted());
  helpers.push_back(std::move(bar));
  // What sway leaves to windows there, once the bar is up.
  QRect work;
  ASSERT_TRUE(waitFor([&] {
    const Json workspaces = Json::parse(run("swaymsg", {"-t", "get_workspaces", "-r"}).output.toStdString(), nullptr,
                                        false);
    if (!workspaces.is_array()) return false;
    for (const Json& workspace : workspaces)
      if (workspace.value("output", "") == outputs()[0].toStdString() && workspace.value("visible", false))
        work = rectOf(workspace);
    return !work.isEmpty() && work.height() < 720;
  }, 10000ms)) << "sway left no room for the bar";
  EXPECT_EQ(work.y(), 0);
  stackIn("bottomRight", work);
}

// The link to sway drops (sway cut it, as it does on an error or when it
// starts again at its socket) and is made again without a restart: the
// cards of the shots after it, the new one and those that come back after
// the still, stand in their slots as before, twice over.
TEST_F(SwayCards, StandInTheirSlotsAfterTheLinkToSwayIsMadeAgain) {
  const fs::path path = fs::path(qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString()) / "pictrove-test-link.sock";
  fs::remove(path);
  SwayLink link(path, qEnvironmentVariable("SWAYSOCK").toStdString());
  ASSERT_TRUE(link.listens()) << path;
  extraEnvironment["SWAYSOCK"] = QString::fromStdString(path.string());
  const auto [newest, step] = slotsIn("bottomRight", QRect(0, 0, 1280, 720));
  launchWithCardsIn("bottomRight");
  cover("#2a7fd4");
  coverTiled();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return link.links() == 1; }, 5000ms)) << "Pictrove never linked to sway";
  std::vector<OurWindow> cards;
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    if (shot > 0) {
      link.cut();
      ASSERT_TRUE(waitFor([&] { return link.links() == shot + 1; }, 8000ms)) << "the link wasn't made again";
    }
    boundFullScreenShot();
    ASSERT_FALSE(newCapture(saveFolder, std::size_t(shot)).empty());
    EXPECT_TRUE(waitFor([&] { return placed(newest, step, shot + 1, cards); }, 8000ms))
        << cards.size() << " cards, the newest at "
        << (cards.empty() ? std::string("none") : std::to_string(cards.front().rect.x()) + "," +
                                                      std::to_string(cards.front().rect.y()))
        << "; " << errors();
  }
  fs::remove(path);
}

// The notice that an agent took a shot floats at its own size and leaves
// the keyboard where it was.
TEST_F(SwayOnWayland, TheAgentNoticeFloatsAtItsSizeWithoutTheKeyboard) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}})");
  cover("#2a7fd4");
  coverTiled();
  if (HasFatalFailure()) return;
  std::unique_ptr<QProcess> tool = startAllowed({"shot", "--screen", "1", "--no-redact", "--json"});
  ASSERT_TRUE(tool);
  std::vector<OurWindow> notices;
  ASSERT_TRUE(waitFor([&] { return !(notices = windowsCalled("Pictrove Agent Notice")).empty(); }, 20000ms))
      << "no agent notice; " << errors();
  const long unfocusings = coverUnfocusings();
  // Time for sway to have given it the keyboard.
  std::this_thread::sleep_for(500ms);
  notices = windowsCalled("Pictrove Agent Notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].floating) << "the notice took a tile";
  EXPECT_EQ(notices[0].rect.size(), QSize(300, 58));
  EXPECT_FALSE(notices[0].focused);
  EXPECT_EQ(coverUnfocusings(), unfocusings) << "the keyboard went to " << focusedWindow().toStdString();
  AgentAnswer answer = answerOf(*tool);
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.exitCode, 0) << answer.err;
}

// A window of ours whose title a person's words gave, here an editor named
// by the file-name pattern "Fix crash #1234", opens where sway puts it, on
// the screen and tiled like any other: only the windows we keep in place
// are mapped out of sight, and no title can make one of those.
TEST_F(SwayOnWayland, AnEditorTitledFixCrash1234OpensOnTheScreen) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "afterScreenshot": "openEditor", )"
             R"("filenamePattern": "Fix crash #1234", "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  boundFullScreenShot();
  if (HasFatalFailure()) return;
  std::vector<OurWindow> editors;
  ASSERT_TRUE(waitFor([&] { return !(editors = windowsCalled("Fix crash #1234")).empty(); }, 10000ms))
      << "no editor; " << errors();
  // Time for a rule's move to have come.
  std::this_thread::sleep_for(1000ms);
  editors = windowsCalled("Fix crash #1234");
  ASSERT_EQ(editors.size(), 1u);
  const QRect outputs(0, 0, 2 * 1280, 720);
  EXPECT_TRUE(outputs.contains(editors[0].rect)) << "the editor is at " << editors[0].rect.x() << ","
                                                 << editors[0].rect.y();
  EXPECT_FALSE(editors[0].floating) << "a rule for kept windows took the editor";
  EXPECT_TRUE(shown("Fix crash #1234").has_value());
}

// A first start's welcome has the keyboard as it shows: Return presses its
// first button (Allow Screen Sharing, which this desktop grants without a
// word) and a second Return its Done, which closes it, with no click in it
// first.
TEST_F(SwayOnWayland, TheWelcomeTakesTheFirstKeys) {
  launchWith(R"({"preferences.v1": {"saveFolderPath": ")" + saveFolder.string() + R"("}})");
  auto welcome = [] {
    std::optional<bool> focused;
    eachWindow([&](const Json& node, const QString&, bool) {
      if (node["name"] == "Pictrove" && node.value("visible", false)) focused = node.value("focused", false);
    });
    return focused;
  };
  ASSERT_TRUE(waitFor([&] { return welcome().has_value(); }, 10000ms)) << "no welcome; " << errors();
  EXPECT_TRUE(waitFor([&] { return welcome() == true; }, 5000ms)) << "sway never focused the welcome";
  std::this_thread::sleep_for(500ms);
  input.keys({"Return"});
  std::this_thread::sleep_for(1500ms);
  input.keys({"Return"});
  EXPECT_TRUE(waitFor([&] { return !welcome().has_value(); }, 5000ms))
      << "the welcome is still up after two Returns; " << errors();
}

// Another program's image, copied while no window of ours has the
// keyboard, opens through Edit Image from Clipboard run by the command a
// person binds: sway tells only the focused program of a new selection, but
// our data-control device hears of every one, and the image is read off
// the GUI thread. Qt's own clipboard knew nothing to offer.
TEST_F(SwayOnWayland, AnotherProgramsImageOpensThroughEditImageFromClipboard) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"(", "actions": {"hotkeys": {"editClipboardImage": "ctrl+option+v"}}}})");
  QImage picture(640, 400, QImage::Format_RGB32);
  picture.fill(QColor("#2a7fd4"));
  const QString file = QString::fromStdString((home / "copied.png").string());
  ASSERT_TRUE(picture.save(file));
  QProcess copier;
  copier.setStandardInputFile(file);
  copier.start("wl-copy", {"--foreground", "--type", "image/png"});
  ASSERT_TRUE(copier.waitForStarted());
  ASSERT_TRUE(waitFor([] { return run("wl-paste", {"--list-types"}).output.contains("image/png"); }, 10000ms))
      << "wl-copy holds nothing";
  ToolRun edit = bound({"--action", "editClipboardImage"});
  ASSERT_EQ(edit.exitCode, 0) << edit.errors.toStdString();
  // The editor: a window of ours the size of one, neither a notice nor the palette.
  auto editor = [&] {
    bool found = false;
    eachWindow([&](const Json& node, const QString&, bool) {
      const QRect rect = rectOf(node);
      const Json& name = node["name"];
      if (node.value("pid", -1) == app->processId() && rect.width() > 300 && rect.height() > 200 &&
          !(name.is_string() && name.get<std::string>().rfind("Pictrove", 0) == 0))
        found = true;
    });
    return found;
  };
  EXPECT_TRUE(waitFor(editor, 10000ms)) << "no editor; " << errors();
  EXPECT_FALSE(shown("Pictrove couldn't read the image on the clipboard.").has_value());
  EXPECT_FALSE(shown("There is no image on the clipboard. Copy an image first.").has_value());
  copier.kill();
  copier.waitForFinished();
}

// Esc closes each window that asks nothing, and Ctrl+W those that hold no
// document, as a person presses them with the window in front: sway takes
// no part in either, so the keys must reach the window itself.
TEST_F(SwayOnWayland, EscAndCtrlWCloseTheWindowsThatAskNothing) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "actions": {"hotkeys": {"settings": "ctrl+option+s", "whatsNew": "ctrl+option+n"}}}})");
  struct Case {
    QStringList command;
    std::string title;
  } cases[] = {
      {{"--action", "settings"}, "Pictrove Settings"},
      {{"--shortcut", "showHistory"}, "History"},
      {{"--action", "whatsNew"}, "What's New"},
  };
  for (const Case& c : cases)
    for (const char* keys : {"Escape", "Control_L+w"}) {
      SCOPED_TRACE(c.title + " and " + keys);
      ToolRun opened = bound(c.command);
      ASSERT_EQ(opened.exitCode, 0) << opened.errors.toStdString();
      auto window = [&] {
        std::vector<OurWindow> found = windowsCalled(c.title);
        return found.empty() ? std::nullopt : std::optional(found.front());
      };
      ASSERT_TRUE(waitFor([&] { return window() && window()->focused; }, 10000ms))
          << (window() ? "sway never focused it; " : "it didn't open; ") << errors();
      input.keys({keys});
      EXPECT_TRUE(waitFor([&] { return !window().has_value(); }, 5000ms)) << "it stayed open; " << errors();
    }
}

}  // namespace
}  // namespace pictrove::waylandtest
