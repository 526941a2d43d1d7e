// The application on a headless KDE Plasma 5.27 (tests/Wayland/desktop-session
// -d kde: KWin on one virtual output, plasmashell with its tray, kglobalaccel,
// the KDE portal), keys and clicks through KWin's fake input ($KINPUT), the
// shortcuts read back from kglobalaccel over the bus, the pictures checked
// with ImageMagick. Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

#include <csignal>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include "Core/Base/Json.h"

namespace pictrove::waylandtest {
namespace {

const QStringList kglobalaccel{"call", "--session", "-d", "org.kde.kglobalaccel", "-o", "/kglobalaccel", "-m"};

// The keys kglobalaccel holds for one of Pictrove's shortcuts, as gdbus
// prints them: "[67108899, 100663347]"; empty where it has none.
QString keysOf(const QString& action) {
  ToolRun r = run("gdbus", kglobalaccel + QStringList{"org.kde.KGlobalAccel.shortcut",
                                                      QString("['pictrove', '%1', '', '']").arg(action)});
  QString out = QString::fromUtf8(r.output.trimmed());
  // "([67108899, 100663347],)"
  if (r.exitCode != 0 || !out.startsWith("([") || out == "(@ai [],)") return {};
  return out.mid(1, out.lastIndexOf(']'));
}

// Every action of the component with its name in Plasma's settings.
QString actionsOfComponent() {
  ToolRun r = run("gdbus", kglobalaccel + QStringList{"org.kde.KGlobalAccel.allActionsForComponent", "['pictrove']"});
  return QString::fromUtf8(r.output);
}

// Whether a running Pictrove holds any of the component's keys: kept keys
// stay in Plasma's settings after it quits, held ones only while it runs.
bool componentHeld() {
  ToolRun r = run("gdbus", {"call", "--session", "-d", "org.kde.kglobalaccel", "-o", "/component/pictrove", "-m",
                            "org.kde.kglobalaccel.Component.isActive"});
  return r.exitCode == 0 && r.output.contains("true");
}

// Qt's integers for Ctrl+Shift+3 as KWin matches it (Ctrl+#) and as Qt spells it.
const QString fullScreenKeys = "[67108899, 100663347]";

bool systemSettingsRunning() {
  for (const QString& line : QString::fromUtf8(run("ps", {"-eo", "comm="}).output).split('\n'))
    if (line.trimmed().startsWith("systemsettings")) return true;
  return false;
}

class PlasmaOnWayland : public AppOnWayland {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop(), "KDE");
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KINPUT")) << "the KDE session hands over its input tool";
  }

  static void press(const QString& chord) {
    ToolRun r = run(qEnvironmentVariable("KINPUT"), {"key:" + chord, "sleep:200"});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
  }

  // Bound once kglobalaccel answers with Ctrl+Shift+3 for the full-screen
  // shortcut and this run holds the keys (after a restart the keys are
  // there from the run before while this one hasn't asked for them yet).
  void waitUntilBound() {
    ASSERT_TRUE(waitFor([] { return keysOf("captureFullScreen") == fullScreenKeys && componentHeld(); }, 10000ms))
        << "kglobalaccel holds " << keysOf("captureFullScreen").toStdString() << (componentHeld() ? "" : ", none held")
        << "; " << errors();
  }

  // Once KWin runs the script that keeps our cards in place.
  void waitUntilKWinRunsTheScript() {
    ASSERT_TRUE(waitFor([&] {
      return run("gdbus", {"call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m",
                           "org.kde.kwin.Scripting.isScriptLoaded", QString("pictrove-windows-%1").arg(app->processId())})
                 .output.contains("true");
    }, 10000ms)) << "KWin never ran the script; " << errors();
  }

  // The full-screen shortcut's PNG: the whole output in `colour`.
  void fullScreenByKey(const std::string& colour, std::size_t before) {
    press("leftctrl+leftshift+3");
    fs::path shot = newCapture(saveFolder, before);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(sizeOf(shot), "1920x1080");
    // Not the middle, where the pointer is: Plasma draws it into every screenshot.
    for (QPoint at : {QPoint(700, 400), QPoint(300, 300), QPoint(1900, 1000)})
      EXPECT_EQ(pixel(shot, at.x(), at.y()), colour) << at.x() << "," << at.y();
  }
};

// On the screenshot portal's road (a copy nobody installed, as scripts/run
// starts it) a still takes Plasma's portal a while, more than a second on
// a busy machine: six presses of the full-screen key one second apart, and
// six more a third of a second apart, each while the one before may still
// be under way, give six files each.
TEST_F(PlasmaOnWayland, SixPressesOfTheKeyOneSecondApartGiveSixFiles) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessAutoDismiss": 0, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  cover("#2a7fd4");
  std::size_t files = 0;
  for (std::chrono::milliseconds apart : {1000ms, 300ms}) {
    SCOPED_TRACE(apart.count());
    const auto first = std::chrono::steady_clock::now();
    for (int shot = 0; shot < 6; ++shot) {
      std::this_thread::sleep_until(first + shot * apart);
      ASSERT_NO_FATAL_FAILURE(press("leftctrl+leftshift+3"));
    }
    files += 6;
    EXPECT_TRUE(waitFor([&] { return pngs(saveFolder).size() >= files; }, 60000ms))
        << pngs(saveFolder).size() << " files of " << files << " presses; " << errors();
    // None more than pressed.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(pngs(saveFolder).size(), files);
  }
}

// The screenshot portal's road after the portal, or Plasma's backend
// behind it, went away (killed, as a crash ends it): the next press of the
// full-screen key still gives a file, without a restart of Pictrove.
TEST_F(PlasmaOnWayland, TheFullScreenKeyWorksAfterThePortalOrItsBackendWentAway) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  cover("#2a7fd4");
  std::size_t files = 0;
  ASSERT_NO_FATAL_FAILURE(fullScreenByKey("srgb(42,127,212)", files++));
  // Their command lines: the backend's, the portal's.
  for (const char* gone : {"/xdg-desktop-portal-kde$", "/xdg-desktop-portal$"}) {
    SCOPED_TRACE(gone);
    const QString pids = QString::fromUtf8(run("pgrep", {"-f", gone}).output).trimmed();
    ASSERT_FALSE(pids.isEmpty()) << gone << " isn't running";
    for (const QString& pid : pids.split('\n')) ASSERT_EQ(::kill(pid.toInt(), SIGKILL), 0) << pid.toStdString();
    ASSERT_TRUE(waitFor([&] { return run("pgrep", {"-f", gone}).output.trimmed() != pids.toUtf8(); }, 5000ms));
    ASSERT_NO_FATAL_FAILURE(fullScreenByKey("srgb(42,127,212)", files++));
  }
}

// A first start binds the shortcuts in Plasma's own shortcut service under
// one component named for Pictrove, each named after its action, with no
// System Settings window opening. Once the welcome is done, a bound key takes
// the whole screen, and after a restart the component is the same one and
// the key still works.
TEST_F(PlasmaOnWayland, TheFirstRunBindsTheKeysInPlasmaAndARestartKeepsThem) {
  launchWith(R"({"preferences.v1": {"saveFolderPath": ")" + saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  EXPECT_EQ(keysOf("captureArea"), "[67108900, 100663348]");  // Ctrl+$, Ctrl+Shift+4
  QString actions = actionsOfComponent();
  EXPECT_TRUE(actions.contains("'pictrove', 'captureFullScreen', 'Pictrove', 'Capture Full Screen'"))
      << actions.toStdString();
  EXPECT_FALSE(actions.contains("shortcut-")) << actions.toStdString();
  // The portal's way opened System Settings at every start.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(systemSettingsRunning());
  quit();
  // Kept in Plasma's settings while Pictrove isn't running, and let go.
  EXPECT_EQ(keysOf("captureFullScreen"), fullScreenKeys);
  EXPECT_TRUE(waitFor([] { return !componentHeld(); })) << "the keys are still held after the quit";

  cover("#2a7fd4");
  launch();
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  EXPECT_EQ(actionsOfComponent().count("'pictrove', 'captureFullScreen'"), 1);
  ASSERT_NO_FATAL_FAILURE(fullScreenByKey("srgb(42,127,212)", 0));
  quit();
  launch();
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  ASSERT_NO_FATAL_FAILURE(fullScreenByKey("srgb(42,127,212)", 1));
  EXPECT_FALSE(systemSettingsRunning());
}

// The keys are the settings': one changed there is bound under the same
// name, one cleared there goes from Plasma's settings.
TEST_F(PlasmaOnWayland, TheKeysFollowTheSettings) {
  launch();
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  ASSERT_NE(keysOf("captureWindow"), "");
  quit();
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "hotkeys": {"captureFullScreen": "ctrl+option+9", "captureWindow": ""}}})");
  // Ctrl+Alt+9 as Qt writes it: no Shift, one form.
  ASSERT_TRUE(waitFor([] { return keysOf("captureFullScreen") == "[201326649]"; }, 10000ms))
      << keysOf("captureFullScreen").toStdString() << "; " << errors();
  EXPECT_TRUE(waitFor([] { return keysOf("captureWindow").isEmpty(); }, 5000ms)) << keysOf("captureWindow").toStdString();
  EXPECT_FALSE(actionsOfComponent().contains("'captureWindow'"));
  cover("#d42a7f");
  press("leftctrl+leftalt+9");
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(pixel(shot, 700, 400), "srgb(212,42,127)");
}

// Where the tray shows Pictrove's icon: the middle of the pixels of its
// accent green (#386545, drawn for Plasma's light panel) in the panel at
// the bottom of `shot`; none when it isn't there.
std::optional<QPoint> trayIconIn(const fs::path& shot) {
  QImage image(QString::fromStdString(shot.string()));
  if (image.isNull()) return std::nullopt;
  long sx = 0, sy = 0, n = 0;
  for (int y = std::max(0, image.height() - 60); y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - 0x38) + std::abs(c.green() - 0x65) + std::abs(c.blue() - 0x45) < 24) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  if (n < 4) return std::nullopt;
  return QPoint(int(sx / n), int(sy / n));
}

// How many pixels of `area` differ between two pictures of the same size.
long changedIn(const fs::path& a, const fs::path& b, QRect area) {
  QImage first(QString::fromStdString(a.string())), second(QString::fromStdString(b.string()));
  if (first.size() != second.size()) return -1;
  area &= first.rect();
  long n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += first.pixel(x, y) != second.pixel(x, y);
  return n;
}

// A left click on the icon in Plasma's tray opens the menu there, above the
// icon, not a window in the middle of the screen; the icon is drawn to be
// seen on the light panel.
TEST_F(PlasmaOnWayland, ALeftClickOnTheTrayIconOpensTheMenuAtTheIcon) {
  // No card over what the pictures compare.
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  // The pointer out of the way, in the top left corner.
  run(qEnvironmentVariable("KINPUT"), {"move:2,2", "sleep:200"});
  std::optional<QPoint> icon;
  fs::path before;
  ASSERT_TRUE(waitFor([&] {
    std::size_t count = pngs(saveFolder).size();
    if (intent("CaptureFullScreen").exitCode != 0) return false;
    before = newCapture(saveFolder, count);
    return !before.empty() && (icon = trayIconIn(before)).has_value();
  }, 30000ms)) << "no icon in the accent green on the panel";
  run(qEnvironmentVariable("KINPUT"), {QString("click:%1,%2").arg(icon->x()).arg(icon->y()), "sleep:1500"});
  std::size_t count = pngs(saveFolder).size();
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  fs::path after = newCapture(saveFolder, count);
  ASSERT_FALSE(after.empty());
  // The menu above the icon; the middle of the screen untouched.
  EXPECT_GT(changedIn(before, after, QRect(icon->x() - 300, icon->y() - 500, 600, 460)), 5000);
  EXPECT_EQ(changedIn(before, after, QRect(760, 340, 400, 400)), 0);
}

// A window KWin lists (kwin-windows.sh): caption, frame, pid, active.
struct Listed {
  QString caption;
  QRect frame;
  qint64 pid = 0;
  bool active = false;
};

std::vector<Listed> kwinWindows() {
  const QString script = QString::fromStdString((fs::path(__FILE__).parent_path() / "kde" / "kwin-windows.sh").string());
  std::vector<Listed> windows;
  for (const QString& line : QString::fromUtf8(run(script, {}).output).split('\n')) {
    const QStringList f = line.split('\t');
    if (f.size() < 8) continue;
    windows.push_back({f[0], QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()), f[6].toLongLong(),
                       f[7] == "true"});
  }
  return windows;
}

// Plasma places the menu by the size it has when it opens: right above the
// icon, its bottom on the panel's top edge (the panel is 44 high at the
// bottom of 1920x1080), across the icon. A menu rebuilt while it opens
// changed size after it was placed and stood far above the panel or over
// the icon. Each open follows a new capture, which changes the menu; left
// and right clicks take turns.
TEST_F(PlasmaOnWayland, EachClickOpensTheMenuRightAboveTheIcon) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  run(qEnvironmentVariable("KINPUT"), {"move:2,2", "sleep:200"});
  std::optional<QPoint> icon;
  ASSERT_TRUE(waitFor([&] {
    std::size_t count = pngs(saveFolder).size();
    if (intent("CaptureFullScreen").exitCode != 0) return false;
    fs::path shot = newCapture(saveFolder, count);
    return !shot.empty() && (icon = trayIconIn(shot)).has_value();
  }, 30000ms)) << "no icon in the accent green on the panel";
  auto menu = [] {
    std::optional<Listed> found;
    for (const Listed& w : kwinWindows())
      if (w.caption.isEmpty() && w.frame.height() > 200 && w.frame.width() < 1000) found = w;
    return found;
  };
  for (int open = 0; open < 6; ++open) {
    SCOPED_TRACE(open);
    const std::size_t count = pngs(saveFolder).size();
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    ASSERT_FALSE(newCapture(saveFolder, count).empty());
    std::this_thread::sleep_for(500ms);
    // Left and right clicks in turn: the context click opens the same menu.
    const QString click = open % 2 == 0 ? "click" : "rclick";
    run(qEnvironmentVariable("KINPUT"), {QString("%1:%2,%3").arg(click).arg(icon->x()).arg(icon->y()), "sleep:1500"});
    std::optional<Listed> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = menu()).has_value(); }, 5000ms)) << "no menu after a " << click.toStdString();
    const QRect f = shown->frame;
    EXPECT_NEAR(f.y() + f.height(), 1036, 2) << "the menu is at " << f.y() << " to " << f.y() + f.height();
    EXPECT_TRUE(f.left() <= icon->x() && icon->x() <= f.right()) << "the menu spans " << f.left() << " to " << f.right();
    run(qEnvironmentVariable("KINPUT"), {"key:esc", "sleep:300"});
    ASSERT_TRUE(waitFor([&] { return !menu().has_value(); }, 5000ms)) << "Escape left the menu up";
  }
}

// The first start's welcome is the active window and Return presses its
// Allow Screen Sharing, as a person who just read it presses it, with no
// click or Tab first.
TEST_F(PlasmaOnWayland, ReturnOnTheWelcomeAllowsScreenSharing) {
  launchWith(R"({"preferences.v1": {"saveFolderPath": ")" + saveFolder.string() + R"("}})");
  ASSERT_TRUE(waitFor([] {
    for (const Listed& w : kwinWindows())
      if (w.caption == "Pictrove" && w.active) return true;
    return false;
  }, 10000ms)) << "the welcome isn't the active window; " << errors();
  std::this_thread::sleep_for(500ms);
  press("enter");
  auto asked = [&] {
    std::ifstream in(config / "defaults.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\"permission.screenRecording.asked\": true") != std::string::npos;
  };
  EXPECT_TRUE(waitFor(asked, 5000ms)) << "Return didn't press Allow Screen Sharing; " << errors();
}

// As Settings, Quick Access says of this desktop: a new capture's card is in
// the corner the setting names, clear of Plasma's panel at the bottom (the
// output is 1920x1080, the panel 44 high), above the other windows, as
// KWin's own list of windows says, and the keyboard stays with the window
// that had it, which never hears of losing it.
TEST_F(PlasmaOnWayland, ANewCaptureIsACardInTheNamedCornerAndTheKeyboardStaysWhereItWas) {
  struct Case {
    const char* corner;
    bool right, bottom;
  };
  for (const Case& c : {Case{"bottomRight", true, true}, Case{"topLeft", false, false}}) {
    SCOPED_TRACE(c.corner);
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessCorner": ")" + std::string(c.corner) +
               R"(", "quickAccessAutoDismiss": 0, "saveFolderPath": ")" + saveFolder.string() + R"("}})");
    // The corner is promised once KWin runs the script that keeps it.
    ASSERT_NO_FATAL_FAILURE(waitUntilKWinRunsTheScript());
    std::this_thread::sleep_for(500ms);
    cover("#2a7fd4");
    ASSERT_TRUE(waitFor([&] { return coverFocused(); }, 10000ms)) << "the cover never had the keyboard";
    const long unfocusedBefore = coverUnfocusings();
    const std::size_t before = pngs(saveFolder).size();
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    ASSERT_FALSE(newCapture(saveFolder, before).empty());
    std::optional<Listed> card;
    auto inCorner = [&](const QRect& f) {
      const int dx = c.right ? 1920 - (f.x() + f.width()) : f.x();
      const int dy = c.bottom ? 1036 - (f.y() + f.height()) : f.y();
      return dx >= 0 && dx <= 48 && dy >= 0 && dy <= 48;
    };
    const bool placed = waitFor([&] {
      card.reset();
      for (const Listed& w : kwinWindows())
        if (w.pid == app->processId() && w.caption.startsWith("Pictrove Quick Access")) card = w;
      return card && inCorner(card->frame);
    }, 15000ms);
    ASSERT_TRUE(card.has_value()) << "no card of ours in KWin's list; " << errors();
    EXPECT_TRUE(placed) << "the card is at " << card->frame.x() << "," << card->frame.y() << " "
                        << card->frame.width() << "x" << card->frame.height();
    EXPECT_GT(card->frame.width(), 100);
    EXPECT_FALSE(card->active);
    // Time for a focus change to reach the cover.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(coverFocused());
    EXPECT_EQ(coverUnfocusings(), unfocusedBefore) << "the cover lost the keyboard to the card";
    for (const Listed& w : kwinWindows())
      if (w.caption == "Colour") {
        EXPECT_TRUE(w.active) << "KWin's active window isn't the cover";
      }

    // A second capture: the cards stack from the corner, the one that was
    // there moving for the new one, and the keyboard still stays.
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    ASSERT_FALSE(newCapture(saveFolder, before + 1).empty());
    std::vector<Listed> cards;
    const bool stacked = waitFor([&] {
      cards.clear();
      for (const Listed& w : kwinWindows())
        if (w.pid == app->processId() && w.caption.startsWith("Pictrove Quick Access")) cards.push_back(w);
      return cards.size() == 2 && (inCorner(cards[0].frame) != inCorner(cards[1].frame)) &&
             !cards[0].frame.intersects(cards[1].frame) && cards[0].frame.x() == cards[1].frame.x();
    }, 15000ms);
    if (!stacked) {
      QString listed;
      for (const Listed& w : kwinWindows())
        listed += QString("\n%1 %2 at %3,%4 %5x%6").arg(w.caption).arg(w.pid).arg(w.frame.x()).arg(w.frame.y())
                      .arg(w.frame.width()).arg(w.frame.height());
      ADD_FAILURE() << "the cards don't stack from the corner; KWin's windows:" << listed.toStdString();
    }
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(coverFocused());
    EXPECT_EQ(coverUnfocusings(), unfocusedBefore) << "the cover lost the keyboard to the second card";
    quit();
    helpers.clear();
  }
}

// Six cards reach past the middle of the screen over Plasma's panel: each
// stands 16 points from the right and as far from the panel as its place in
// the stack says, 12 points from the next, none over another, as KWin's own
// list of windows has them.
TEST_F(PlasmaOnWayland, SixCardsStackOverThePanelWithoutOverlapping) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessAutoDismiss": 0, )"
             R"("quickAccessCorner": "bottomRight", "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilKWinRunsTheScript());
  constexpr int count = 6;
  for (int shot = 0; shot < count; ++shot) {
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    ASSERT_FALSE(newCapture(saveFolder, std::size_t(shot)).empty());
  }
  std::vector<QRect> cards;
  // The part KWin leaves to windows ends at the panel, 1036 high here.
  auto stacked = [&] {
    cards.clear();
    for (const Listed& w : kwinWindows())
      if (w.pid == app->processId() && w.caption.startsWith("Pictrove Quick Access")) cards.push_back(w.frame);
    std::sort(cards.begin(), cards.end(), [](const QRect& a, const QRect& b) { return a.y() > b.y(); });
    if (cards.size() != count) return false;
    for (int i = 0; i < count; ++i)
      if (cards[i] != QRect(1920 - 16 - 220, 1036 - 16 - 148 - 160 * i, 220, 148)) return false;
    return true;
  };
  EXPECT_TRUE(waitFor(stacked, 15000ms)) << [&] {
    std::string listed;
    for (const QRect& r : cards)
      listed += "\n" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                std::to_string(r.height());
    return "the cards stand at:" + listed;
  }();
  for (std::size_t i = 0; i < cards.size(); ++i)
    for (std::size_t j = i + 1; j < cards.size(); ++j) EXPECT_FALSE(cards[i].intersects(cards[j])) << i << " " << j;
}

// The process that holds KWin's name on the bus; 0 when none does (KWin is
// gone, and with it the session).
qint64 kwinProcess() {
  ToolRun r = run("gdbus", {"call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m",
                            "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.kde.KWin"});
  // "(uint32 1234,)"
  const QString out = QString::fromUtf8(r.output.trimmed());
  if (r.exitCode != 0 || !out.startsWith("(uint32 ")) return 0;
  return out.mid(8, out.indexOf(',') - 8).toLongLong();
}

// Loads the script at `js` into KWin under `name` and runs it.
void runInKWin(const fs::path& js, const QString& name) {
  ToolRun loaded = run("gdbus", {"call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m",
                                 "org.kde.kwin.Scripting.loadScript", QString::fromStdString(js.string()), name});
  const QString id = QString::fromUtf8(loaded.output).section(QRegularExpression("[^0-9]+"), 1, 1);
  if (run("gdbus", {"call", "--session", "-d", "org.kde.KWin", "-o", "/" + id, "-m", "org.kde.kwin.Script.run"})
          .exitCode != 0)
    run("gdbus", {"call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting/Script" + id, "-m",
                  "org.kde.kwin.Script.run"});
  // Where KWin 5 gave it the number of another script still loaded (one
  // before it was unloaded), that one ran: KWin runs every one that doesn't.
  run("gdbus", {"call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m", "org.kde.kwin.Scripting.start"});
}

void unloadFromKWin(const QString& name) {
  run("gdbus", {"call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m",
                "org.kde.kwin.Scripting.unloadScript", name});
}

bool listed(qint64 pid, const QString& caption) {
  for (const Listed& w : kwinWindows())
    if (w.pid == pid && w.caption.startsWith(caption)) return true;
  return false;
}

// Has KWin close `pid`'s windows whose caption starts with `caption`, as its
// close button does; the script stays loaded until they are gone.
void closeInKWin(const fs::path& folder, qint64 pid, const QString& caption) {
  const fs::path js = folder / "close-windows.js";
  const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{caption}).toJson(QJsonDocument::Compact));
  std::ofstream(js) << QString("var wanted = %1[0];\n"
                               "var list = workspace.clientList();\n"
                               "for (var i = 0; i < list.length; ++i)\n"
                               "  if (list[i].caption.indexOf(wanted) === 0) list[i].closeWindow();\n")
                           .arg(literal)
                           .toStdString();
  const QString name = "pictrove-test-close";
  runInKWin(js, name);
  waitFor([&] { return !listed(pid, caption); }, 10000ms);
  unloadFromKWin(name);
}

int cardsOf(qint64 pid) {
  int n = 0;
  for (const Listed& w : kwinWindows()) n += w.pid == pid && w.caption.startsWith("Pictrove Quick Access");
  return n;
}

// A first Ctrl+Shift+3 while the welcome is up brings a card; Return on the
// welcome's "You're all set" then closes the welcome with the card on
// screen. KWin activates the card as the welcome goes, and was handed the
// going window back, which crashed it and ended the session.
TEST_F(PlasmaOnWayland, ClosingTheWelcomeWithACardUpLeavesKWinRunning) {
  const qint64 kwin = kwinProcess();
  ASSERT_NE(kwin, 0);
  launchWith(R"({"preferences.v1": {"quickAccessAutoDismiss": 0, "saveFolderPath": ")" + saveFolder.string() +
             R"("}})");
  ASSERT_TRUE(waitFor([] {
    for (const Listed& w : kwinWindows())
      if (w.caption == "Pictrove" && w.active) return true;
    return false;
  }, 10000ms)) << "the welcome isn't the active window; " << errors();
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  std::this_thread::sleep_for(500ms);
  // Allow Screen Sharing: the desktop's still, then the welcome back in front.
  press("enter");
  ASSERT_TRUE(waitFor([&] {
    std::ifstream in(config / "defaults.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\"permission.screenRecording.asked\": true") != std::string::npos;
  }, 5000ms)) << "Return didn't press Allow Screen Sharing; " << errors();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(waitFor([] {
    for (const Listed& w : kwinWindows())
      if (w.caption == "Pictrove" && w.active) return true;
    return false;
  }, 10000ms)) << "the welcome didn't come back; " << errors();
  press("leftctrl+leftshift+3");
  ASSERT_FALSE(newCapture(saveFolder, 0).empty());
  ASSERT_TRUE(waitFor([&] { return cardsOf(app->processId()) == 1; }, 10000ms)) << "no card; " << errors();
  // The card leaves the keyboard with the welcome, which now says all is set.
  ASSERT_TRUE(waitFor([] {
    for (const Listed& w : kwinWindows())
      if (w.caption == "Pictrove" && w.active) return true;
    return false;
  }, 5000ms)) << "the welcome lost the keyboard to the card:" << [] {
    std::string all;
    for (const Listed& w : kwinWindows()) all += "\n" + w.caption.toStdString() + (w.active ? " (active)" : "");
    return all;
  }();
  std::this_thread::sleep_for(1s);
  press("enter");
  EXPECT_TRUE(waitFor([&] {
    for (const Listed& w : kwinWindows())
      if (w.pid == app->processId() && w.caption == "Pictrove") return false;
    return true;
  }, 5000ms)) << "Return didn't close the welcome";
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(kwinProcess(), kwin) << "KWin is gone";
  EXPECT_EQ(cardsOf(app->processId()), 1);
}

// Each kind of window of ours opened and closed, again and again, while
// cards are up: KWin moves the keyboard as each goes and lives on.
TEST_F(PlasmaOnWayland, OurWindowsOpenAndCloseWithCardsUpAndKWinLives) {
  const qint64 kwin = kwinProcess();
  ASSERT_NE(kwin, 0);
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessAutoDismiss": 0, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  cover("#2a7fd4");
  const qint64 pid = app->processId();
  struct Kind {
    const char* caption;
    std::function<void()> open;
  };
  const std::vector<Kind> kinds{
      // Started again, Pictrove opens Settings.
      {"Pictrove Settings", [&] {
         auto again = std::make_unique<QProcess>();
         again->setProcessEnvironment(environment());
         again->start(QString::fromStdString(PICTROVE_APP), {});
         ASSERT_TRUE(again->waitForStarted());
         helpers.push_back(std::move(again));
       }},
      {"History", [&] { press("leftshift+leftmeta+h"); }},
      {"Pictrove Command Palette", [&] { press("leftshift+leftmeta+k"); }},
      // The editor, named after the newest capture's file.
      {"", [&] { ASSERT_EQ(intent("OpenLastCapture").exitCode, 0); }},
  };
  std::size_t shots = 0;
  fs::path newest;
  std::optional<std::chrono::steady_clock::time_point> closed;
  for (int round = 0; round < 3; ++round) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.caption) + ", round " + std::to_string(round));
      // Two new cards up, as after two captures in a row.
      for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
        newest = newCapture(saveFolder, shots++);
        ASSERT_FALSE(newest.empty());
      }
      // KWin lives on a second past the window before going, at least.
      if (closed) {
        std::this_thread::sleep_until(*closed + 1s);
        ASSERT_EQ(kwinProcess(), kwin) << "KWin is gone after the window before went";
      }
      const QString caption = *kind.caption ? QString(kind.caption) : QString::fromStdString(newest.filename().string());
      ASSERT_NO_FATAL_FAILURE(kind.open());
      ASSERT_TRUE(waitFor([&] { return listed(pid, caption); }, 10000ms))
          << "the window didn't open; " << errors();
      std::this_thread::sleep_for(500ms);
      // The palette goes with Escape, as a person leaves it; the others
      // through their close button.
      if (caption == "Pictrove Command Palette") press("esc");
      else closeInKWin(home, pid, caption);
      EXPECT_TRUE(waitFor([&] { return !listed(pid, caption); }, 10000ms)) << "the window stayed";
      closed = std::chrono::steady_clock::now();
    }
  }
  std::this_thread::sleep_until(*closed + 1s);
  ASSERT_EQ(kwinProcess(), kwin) << "KWin is gone";
}

// Every frame KWin gives a card of ours, from its first showing on, the new
// card and those that make way for it or come back after each still: KWin
// never shows one where it places new windows (its cascade, mid-screen),
// only where the stack has it or out of sight, and a card is never mapped
// anew for a capture; no still shows a card. Ten captures, read by a script
// of the test's own: a window that appears is read once KWin's handling of
// its appearing (Pictrove's script's among it) is done, as KWin next draws
// it, and at every move after.
TEST_F(PlasmaOnWayland, TenCapturesNeverShowACardWhereKWinPlacesNewWindows) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessAutoDismiss": 0, )"
             R"("quickAccessCorner": "bottomRight", "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilKWinRunsTheScript());
  const QString mark = QString("cardframes%1").arg(app->processId());
  const fs::path js = home / "card-frames.js";
  std::ofstream(js) << QString("var pid = %1, mark = \"%2\";\n"
                               "function said(how, w) {\n"
                               "  var g = w.frameGeometry;\n"
                               "  print(mark + \"\\t\" + how + \"\\t\" + w.caption + \"\\t\" + g.x + \"\\t\" + g.y + \"\\t\" +\n"
                               "        g.width + \"\\t\" + g.height);\n"
                               "}\n"
                               "(workspace.windowAdded || workspace.clientAdded).connect(function (w) {\n"
                               "  if (!w || w.pid !== pid || String(w.caption).indexOf(\"Pictrove Quick Access\") !== 0) return;\n"
                               "  var later = new QTimer();\n"
                               "  later.singleShot = true;\n"
                               "  later.interval = 0;\n"
                               "  later.timeout.connect(function () {\n"
                               "    said(\"added\", w);\n"
                               "    w.frameGeometryChanged.connect(function () { said(\"moved\", w); });\n"
                               "  });\n"
                               "  later.start();\n"
                               "});\n")
                           .arg(app->processId())
                           .arg(mark)
                           .toStdString();
  runInKWin(js, mark);
  cover("#2a7fd4");
  constexpr int captures = 10;
  for (int shot = 0; shot < captures; ++shot) {
    SCOPED_TRACE(shot);
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    const fs::path still = newCapture(saveFolder, std::size_t(shot));
    ASSERT_FALSE(still.empty());
    // The middles of the first three slots: the cover, not a card.
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(pixel(still, 1920 - 16 - 110, 1036 - 16 - 74 - 160 * slot), "srgb(42,127,212)") << slot;
    // Back in their places before the next, as a person's next shot comes.
    ASSERT_TRUE(waitFor([&] { return cardsOf(app->processId()) >= std::min(shot + 1, 6); }, 10000ms));
    std::this_thread::sleep_for(500ms);
  }
  unloadFromKWin(mark);
  fs::path log = fs::path(qEnvironmentVariable("KDE_SESSION_TOP").toStdString()) / "logs" / "kwin.log";
  if (!fs::exists(log)) log = fs::path(qEnvironmentVariable("KDE_SESSION_LOGS").toStdString()) / "kwin.log";
  std::ifstream in(log);
  // The stack's slots on the 1920x1080 output over its 44-high panel.
  auto inASlot = [](const QRect& frame) {
    if (frame.size() != QSize(220, 148) || frame.x() != 1920 - 16 - 220) return false;
    const int above = 1036 - 16 - 148 - frame.y();
    return above >= 0 && above % 160 == 0;
  };
  int added = 0, frames = 0;
  QStringList elsewhere;
  for (std::string line; std::getline(in, line);) {
    const QStringList f = QString::fromStdString(line).section(mark + "\t", 1).split('\t');
    if (!QString::fromStdString(line).contains(mark + "\t") || f.size() < 6) continue;
    const QRect frame(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
    added += f[0] == "added";
    ++frames;
    if (frame.intersects(QRect(0, 0, 1920, 1080)) && !inASlot(frame))
      elsewhere << QString("%1 %2 at %3,%4").arg(f[0], f[1]).arg(frame.x()).arg(frame.y());
  }
  EXPECT_GE(frames, captures) << "the script saw no card";
  EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.size() << " of " << frames << " frames out of the stack, first: "
                                   << elsewhere.mid(0, 6).join("; ").toStdString();
  EXPECT_EQ(added, captures) << "cards were mapped anew for the captures";
}

// The script that keeps the cards is unloaded from KWin (as another
// program may): Pictrove loads it again without a restart, and the cards of
// the next shots stand in their slots, the one before moved up for them.
TEST_F(PlasmaOnWayland, TheCardsScriptComesBackAfterKWinDropsIt) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "quickAccessAutoDismiss": 0, )"
             R"("quickAccessCorner": "bottomRight", "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilKWinRunsTheScript());
  std::vector<QRect> cards;
  auto stacked = [&](int count) {
    cards.clear();
    for (const Listed& w : kwinWindows())
      if (w.pid == app->processId() && w.caption.startsWith("Pictrove Quick Access")) cards.push_back(w.frame);
    std::sort(cards.begin(), cards.end(), [](const QRect& a, const QRect& b) { return a.y() > b.y(); });
    if (int(cards.size()) != count) return false;
    for (int i = 0; i < count; ++i)
      if (cards[i] != QRect(1920 - 16 - 220, 1036 - 16 - 148 - 160 * i, 220, 148)) return false;
    return true;
  };
  auto where = [&] {
    std::string listed;
    for (const QRect& r : cards) listed += " " + std::to_string(r.x()) + "," + std::to_string(r.y());
    return "the cards stand at" + listed;
  };
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    if (shot > 0) unloadFromKWin(QString("pictrove-windows-%1").arg(app->processId()));
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    ASSERT_FALSE(newCapture(saveFolder, std::size_t(shot)).empty());
    EXPECT_TRUE(waitFor([&] { return stacked(shot + 1); }, 15000ms)) << where();
  }
}

// A window of ours whose title a person's words gave, here an editor named
// by the file-name pattern, is an ordinary window whatever the title says:
// one called like a card KWin keeps for us ("Fix crash #12.3") opens where
// KWin places it, on the screen, stays there and takes the keyboard from
// the window that had it, as one with a plain title does. Only the windows
// we keep carry our mark, and no title can.
TEST_F(PlasmaOnWayland, AnEditorTitledLikeAKeptCardIsAnOrdinaryWindow) {
  for (const char* title : {"Fix crash", "Fix crash #12.3", "Pictrove Quick Access #1.1"}) {
    SCOPED_TRACE(title);
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "afterScreenshot": "openEditor", )"
               R"("filenamePattern": ")" + std::string(title) + R"(", "saveFolderPath": ")" + saveFolder.string() +
               R"("}})");
    ASSERT_NO_FATAL_FAILURE(waitUntilKWinRunsTheScript());
    std::this_thread::sleep_for(500ms);
    cover("#2a7fd4");
    ASSERT_TRUE(waitFor([&] { return coverFocused(); }, 10000ms)) << "the cover never had the keyboard";
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    auto editor = [&] {
      std::optional<Listed> found;
      for (const Listed& w : kwinWindows())
        if (w.pid == app->processId() && w.caption == title) found = w;
      return found;
    };
    std::optional<Listed> first;
    ASSERT_TRUE(waitFor([&] { return (first = editor()).has_value(); }, 15000ms)) << "no editor; " << errors();
    // Time for a move of the script's, or a hand back of the keyboard.
    std::this_thread::sleep_for(1500ms);
    std::optional<Listed> later = editor();
    ASSERT_TRUE(later.has_value()) << "the editor went";
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(later->frame))
        << "the editor is at " << later->frame.x() << "," << later->frame.y();
    EXPECT_EQ(later->frame.topLeft(), first->frame.topLeft()) << "the editor was moved from where KWin put it";
    EXPECT_TRUE(later->active) << "the editor handed the keyboard back";
    EXPECT_FALSE(coverFocused());
    quit();
    helpers.clear();
  }
}

// A screenshot is copied as it is saved; Edit Image from Clipboard then
// opens that copy in the editor at once. Read through the desktop, our own
// copy made the desktop ask us for it while we waited for its answer: Qt
// gave up after its timeout and said the image couldn't be read.
TEST_F(PlasmaOnWayland, EditImageFromClipboardOpensOurOwnCopyWithoutWaiting) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "openImages": true, )"
             R"("saveFolderPath": ")" + saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  cover("#2a7fd4");
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  ASSERT_FALSE(newCapture(saveFolder, 0).empty());
  // The copy is placed once the compositor has it.
  ASSERT_TRUE(waitFor([] { return run("wl-paste", {"--list-types"}).output.contains("image/png"); }, 10000ms))
      << "the screenshot isn't on the clipboard";
  const qint64 pid = app->processId();
  press("leftshift+leftmeta+k");
  ASSERT_TRUE(waitFor([&] { return listed(pid, "Pictrove Command Palette"); }, 10000ms)) << "no palette; " << errors();
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(run(qEnvironmentVariable("KINPUT"), {"type:edit image from clipboard", "sleep:300", "key:enter",
                                                 "sleep:200"}).exitCode, 0);
  // The editor: a window of ours that is neither the palette nor a notice.
  auto editor = [&] {
    for (const Listed& w : kwinWindows())
      if (w.pid == pid && !w.caption.startsWith("Pictrove Command Palette") && !w.caption.startsWith("Pictrove couldn") &&
          w.frame.width() > 300 && w.frame.height() > 200)
        return true;
    return false;
  };
  EXPECT_TRUE(waitFor(editor, 5000ms)) << "no editor; " << errors();
  EXPECT_FALSE(listed(pid, "Pictrove couldn't read the image on the clipboard"));
  EXPECT_EQ(errors().find("QWaylandDataOffer: timeout"), std::string::npos) << errors();
}

// The capture bar's key is in Plasma's shortcut service while the bar is
// off, and opens Settings at the bar's switch; a shortcut whose feature is
// off isn't bound at all (Settings says which switch turns it on).
TEST_F(PlasmaOnWayland, TheCaptureBarsKeyIsBoundAndOpensSettingsWhileTheBarIsOff) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  EXPECT_NE(keysOf("captureBar"), "");
  for (const char* off : {"captureElement", "captureScrolling", "captureText"}) EXPECT_EQ(keysOf(off), "") << off;
  press("leftctrl+leftshift+1");
  EXPECT_TRUE(waitFor([&] { return listed(app->processId(), "Pictrove Settings"); }, 10000ms))
      << "the key opened nothing; " << errors();
}

// Plasma's screenshot service takes no mode to open in, so Capture Window
// opens its dialog on the full screen, and Settings names the dialog's own
// steps to a window: Active Window as the Area, Take, a click on the window,
// Save. Followed as a person follows them, on Plasma's panel, they end in a
// capture of the panel alone, saved like any other.
TEST_F(PlasmaOnWayland, CaptureWindowTakesTheWindowClickedInPlasmasDialog) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  const std::size_t before = pngs(saveFolder).size();
  auto capture = startIntent("CaptureWindow");
  const QString click = QString::fromStdString((fs::path(__FILE__).parent_path() / "kde" / "kde-click.sh").string());
  // Offsets from the dialog's frame (558 x 386): the Area list, its third
  // entry, Take.
  ToolRun chosen = run(click, {"Request screenshot", "279,141", "267,219", "507,361"}, 40000);
  ASSERT_EQ(chosen.exitCode, 0) << "Plasma's dialog never showed: " << chosen.errors.toStdString() << errors();
  std::this_thread::sleep_for(1000ms);
  // KWin's own pick: the window under a click, the panel at the bottom (44
  // high), away from the tray.
  run(qEnvironmentVariable("KINPUT"), {"click:700,1058", "sleep:1500"});
  ToolRun saved = run(click, {"Request screenshot", "341,361"}, 40000);
  ASSERT_EQ(saved.exitCode, 0) << saved.errors.toStdString();
  ASSERT_TRUE(capture->waitForFinished(20000)) << errors();
  EXPECT_EQ(capture->exitCode(), 0) << capture->readAllStandardError().toStdString();
  fs::path shot = newCapture(saveFolder, before);
  ASSERT_FALSE(shot.empty()) << errors();
  // The panel with the edge Plasma draws above it, not the screen.
  const QStringList size = QString::fromStdString(sizeOf(shot)).split('x');
  ASSERT_EQ(size.size(), 2) << sizeOf(shot);
  EXPECT_EQ(size[0].toInt(), 1920);
  EXPECT_GE(size[1].toInt(), 44);
  EXPECT_LT(size[1].toInt(), 100) << "the whole screen, not the panel";
}


// How many pixels of `area` aren't `colour`: the pointer's, over a cover.
long pixelsOtherThan(const QImage& image, QRect area, QColor colour) {
  long n = 0;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) != colour;
  return n;
}

// Pictrove as an installation puts it in place: the build's launcher entry,
// which names KWin's screenshot service, in the session's own applications
// folder (left alone by the start, which writes no entry over another's),
// and KWin's service cache made anew, so that KWin grants this build its
// service. Gone again at the end, so that the tests before these, and any
// after, run as a copy nobody installed.
class InstalledOnPlasma : public PlasmaOnWayland {
 protected:
  void SetUp() override {
    PlasmaOnWayland::SetUp();
    if (HasFatalFailure()) return;
    const fs::path built = fs::path(PICTROVE_BUNDLE).parent_path() / "share/applications/dev.lumvik.pictrove.desktop";
    ASSERT_TRUE(fs::exists(built)) << built;
    entry = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "applications/dev.lumvik.pictrove.desktop";
    fs::create_directories(entry.parent_path());
    fs::copy_file(built, entry, fs::copy_options::overwrite_existing);
    refreshServiceCache();
  }
  void TearDown() override {
    PlasmaOnWayland::TearDown();
    std::error_code ignored;
    fs::remove(entry, ignored);
    refreshServiceCache();
  }
  // KWin reads the cache again once it sees it changed, looking at most
  // about once a second.
  static void refreshServiceCache() {
    run("kbuildsycoca5", {});
    std::this_thread::sleep_for(2s);
  }

  // An ordinary window of another program's, framed by KWin, `size` inside,
  // and the active window once KWin lists it; its frame as KWin has it.
  std::optional<Listed> framedWindow(const QString& colour, QSize size, const QString& title) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    process->setProcessEnvironment(env);
    process->start(PICTROVE_COLOUR_WINDOW,
                   {colour, "120000", QString("%1x%2").arg(size.width()).arg(size.height()), title});
    if (!process->waitForStarted()) return std::nullopt;
    helpers.push_back(std::move(process));
    std::optional<Listed> found;
    waitFor([&] {
      found.reset();
      for (const Listed& w : kwinWindows())
        if (w.caption == title && w.active) found = w;
      return found.has_value();
    }, 15000ms);
    // Drawn a moment after it is shown.
    std::this_thread::sleep_for(700ms);
    return found;
  }

  fs::path entry;
};

// KWin's own full-screen still keeps the pointer out when the setting says
// so, and in when it says so (Plasma's portal drew it into every picture).
TEST_F(InstalledOnPlasma, TheFullScreenKeyShowsThePointerAsTheSettingSays) {
  for (bool pointer : {false, true}) {
    SCOPED_TRACE(pointer);
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
               saveFolder.string() + R"(", "showCursorInScreenshots": )" + (pointer ? "true" : "false") + "}}");
    ASSERT_NO_FATAL_FAILURE(waitUntilBound());
    cover("#2a7fd4");
    run(qEnvironmentVariable("KINPUT"), {"move:960,540", "sleep:300"});
    const std::size_t before = pngs(saveFolder).size();
    press("leftctrl+leftshift+3");
    fs::path shot = newCapture(saveFolder, before);
    ASSERT_FALSE(shot.empty()) << errors();
    EXPECT_EQ(sizeOf(shot), "1920x1080");
    // The arrow's pixels: right and below its tip.
    const long drawn =
        pixelsOtherThan(QImage(QString::fromStdString(shot.string())), QRect(960, 540, 12, 20), QColor(0x2a, 0x7f, 0xd4));
    if (pointer) EXPECT_GT(drawn, 20);
    else EXPECT_EQ(drawn, 0) << "the pointer is in the picture";
    EXPECT_EQ(errors().find("the screenshot portal is asked"), std::string::npos) << errors();
    quit();
    helpers.clear();
  }
}

// The area key's picker lies over KWin's still of the screen, taken with no
// dialog and without the pointer, as the setting says; the area dragged is
// cut from it.
TEST_F(InstalledOnPlasma, TheAreaIsCutFromKWinsStillWithoutThePointer) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"(", "showCursorInScreenshots": false}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  cover("#2a7fd4");
  run(qEnvironmentVariable("KINPUT"), {"move:600,450", "sleep:300"});
  const std::size_t before = pngs(saveFolder).size();
  press("leftctrl+leftshift+4");
  std::this_thread::sleep_for(1500ms);
  run(qEnvironmentVariable("KINPUT"), {"drag:400,300,800,600", "sleep:500"});
  fs::path shot = newCapture(saveFolder, before);
  ASSERT_FALSE(shot.empty()) << errors();
  QImage image(QString::fromStdString(shot.string()));
  EXPECT_NEAR(image.width(), 400, 4);
  EXPECT_NEAR(image.height(), 300, 4);
  // Where the pointer was when the still was taken.
  EXPECT_EQ(pixelsOtherThan(image, QRect(200, 150, 12, 20), QColor(0x2a, 0x7f, 0xd4)), 0) << "the pointer is in the picture";
  EXPECT_EQ(errors().find("the screenshot portal is asked"), std::string::npos) << errors();
}

// Capture Window takes the active window in one key: no dialog, the window
// with its frame, not the screen.
TEST_F(InstalledOnPlasma, CaptureWindowTakesTheActiveWindowInOneKey) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}})");
  ASSERT_NO_FATAL_FAILURE(waitUntilBound());
  std::optional<Listed> window = framedWindow("#d42a7f", QSize(640, 400), "Notes Window");
  ASSERT_TRUE(window) << "the window never was the active one";
  const std::size_t before = pngs(saveFolder).size();
  press("leftctrl+leftshift+5");
  fs::path shot = newCapture(saveFolder, before);
  ASSERT_FALSE(shot.empty()) << errors();
  for (const Listed& w : kwinWindows()) EXPECT_NE(w.caption, "Request screenshot — Portal");
  QImage image(QString::fromStdString(shot.string()));
  // KWin's frame (the title bar) and its shadow around the window's 640 x 400.
  EXPECT_GE(image.width(), window->frame.width());
  EXPECT_GE(image.height(), window->frame.height());
  EXPECT_LT(image.width(), 1000) << "the screen, not the window";
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0xd4, 0x2a, 0x7f));
}

// An agent's shot of a window by its title takes that window from KWin,
// even with another one active (Plasma's portal had no way to, and the
// tool answered with a usage error).
TEST_F(InstalledOnPlasma, AnAgentsWindowByTitleIsThatWindow) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}})");
  ASSERT_TRUE(framedWindow("#2ad47f", QSize(500, 300), "Quarterly Report"));
  ASSERT_TRUE(framedWindow("#d42a7f", QSize(700, 500), "Notes Window"));
  QProcess tool;
  tool.setProcessEnvironment(environment());
  tool.start(QString::fromStdString(PICTROVE_CLI), {"shot", "--window", "Quarterly Report", "--json"});
  ASSERT_TRUE(tool.waitForStarted());
  // Allowed as a person allows it: Allow Once in the alert, once it holds
  // the keyboard, with the tool still waiting for it.
  EXPECT_TRUE(waitFor([] {
    for (const Listed& w : kwinWindows())
      if (w.caption == "Pictrove Agent Request" && w.active) return true;
    return false;
  }, 10000ms)) << "no alert; " << errors();
  ASSERT_FALSE(tool.waitForFinished(100)) << tool.readAllStandardOutput().toStdString();
  ASSERT_NO_FATAL_FAILURE(press("tab"));
  ASSERT_NO_FATAL_FAILURE(press("space"));
  ASSERT_TRUE(tool.waitForFinished(20000)) << errors();
  const std::string said = tool.readAllStandardOutput().toStdString();
  ASSERT_EQ(tool.exitCode(), 0) << said << tool.readAllStandardError().toStdString();
  auto answer = json::parse(said);
  ASSERT_TRUE(answer && answer->is_object() && answer->contains("file")) << said;
  const fs::path file = (*answer)["file"].get<std::string>();
  QImage image(QString::fromStdString(file.string()));
  ASSERT_FALSE(image.isNull()) << file;
  EXPECT_GE(image.width(), 500);
  EXPECT_LT(image.width(), 700);
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0x2a, 0xd4, 0x7f));
}

}  // namespace
}  // namespace pictrove::waylandtest
