// The approval alert's buttons, keys and timeout; the indicator's words,
// place and flash; capture labels as the file keeps them.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTest>

#include "App/Agents/AgentApprovalAlert.h"
#include "App/Agents/AgentIndicator.h"
#include "App/Shell/AppDelegate.h"
#include "Core/Agents/AgentCommandLine.h"
#include "Platform/Linux/Files/ExtendedFileAttributes.h"
#include "tests/App/AgentTestSupport.h"
#include "tests/Support/GuiTicks.h"
#include "App/SendToAgent/AgentToast.h"
#include "Platform/Fake/FakeDesktopNotifications.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

// Puts agent requests through the approval alert, shows the notice that follows an agent's
// capture, and reads and writes the before and after labels kept as file attributes. The alert
// answers through a callback after its dialog has closed, and the notice takes itself down after a
// set time, so these tests run the Qt event loop while they wait. The notice is checked as a
// window beside the tray icon and as a desktop notification, and both lead to the same reveal of
// the file. Only the last test touches real extended attributes; the other label test uses the
// fixture's store.
AgentApprovalPrompt prompt(bool verified) {
  AgentCommand command(AgentAction{AgentAction::Shot{AgentShotTarget::screen(1)}});
  std::optional<std::string> caller;
  if (verified) caller = "/usr/bin/claude";
  return AgentApprovalPrompt(command, "claude", caller, AgentScope::screen(), "Display 1", std::nullopt);
}

// Opens an alert at once and keeps its answer. The callback captures this, so an instance must
// stay where it was built while a question is open.
struct OpenAlert {
  AgentApprovalAlert alert;
  std::optional<AgentApprovalChoice> choice;

  explicit OpenAlert(bool verified, int timeout = AgentApprovalAlert::timeoutMilliseconds) {
    // Set before ask, so that the question runs under this limit.
    alert.timeout = timeout;
    alert.ask(prompt(verified), [this](AgentApprovalChoice c) { choice = c; });
  }
  // Looks up by object name and gives null when the prompt offers no such button.
  QPushButton* button(const char* name) { return alert.dialog()->findChild<QPushButton*>(name); }
  // The answer comes once the alert is off the screen.
  bool answered() {
    // Runs the event loop until the answer arrives, for two seconds at most. Checking that no
    // answer comes therefore costs the full two seconds.
    return QTest::qWaitFor([this] { return choice.has_value(); }, 2000);
  }
};

TEST(AgentApprovalAlert, OffersTheAlwaysButtonOnlyWhenThePromptDoes) {
  OpenAlert unverified(false);
  ASSERT_TRUE(unverified.alert.dialog());
  EXPECT_EQ(unverified.alert.dialog()->windowTitle(), "Pictrove Agent Request");
  // Counting the buttons shows that the third one is not created at all, rather than created and
  // hidden.
  EXPECT_EQ(unverified.alert.dialog()->findChildren<QPushButton*>().size(), 2);
  EXPECT_EQ(unverified.button("deny")->text(), "Deny");
  EXPECT_EQ(unverified.button("allowOnce")->text(), "Allow Once");
  auto* details = unverified.alert.dialog()->findChild<QLabel*>("details");
  ASSERT_TRUE(details);
  EXPECT_TRUE(details->text().endsWith("Agents can't click, type or control apps.\n\nNo answer in a minute denies it."));

  OpenAlert verified(true);
  ASSERT_TRUE(verified.button("alwaysAllow"));
  EXPECT_EQ(verified.button("alwaysAllow")->text(), "Allow Areas and Displays Until Quit");
  verified.button("alwaysAllow")->click();
  // The dialog must be hidden or gone as soon as the click returns, while the answer itself may
  // follow later.
  EXPECT_FALSE(verified.alert.dialog() && verified.alert.dialog()->isVisible());
  ASSERT_TRUE(verified.answered());
  EXPECT_EQ(verified.choice, AgentApprovalChoice::alwaysAllow);
}

TEST(AgentApprovalAlert, ReturnDeniesEscapeDoesNothingAndTabReachesAllowOnce) {
  OpenAlert keys(true);
  QDialog* dialog = keys.alert.dialog();
  // QDialog closes on Escape by default; here the question must stay open, and the Return that
  // follows still finds it waiting.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(keys.answered());
  // Return is the key most easily pressed by accident while typing, so it must land on the
  // refusal.
  QTest::keyClick(dialog, Qt::Key_Return);
  ASSERT_TRUE(keys.answered());
  EXPECT_EQ(keys.choice, AgentApprovalChoice::deny);

  OpenAlert tab(false);
  // Space presses whichever button has focus, so approving from the keyboard takes a deliberate
  // move to Allow Once.
  tab.button("allowOnce")->setFocus();
  QTest::keyClick(tab.button("allowOnce"), Qt::Key_Space);
  ASSERT_TRUE(tab.answered());
  EXPECT_EQ(tab.choice, AgentApprovalChoice::allowOnce);
}

TEST(AgentApprovalAlert, NoAnswerBeforeTheTimeoutDeniesAndAnAnswerStands) {
  // 50 ms against the two-second wait in answered() leaves ample room on a slow machine.
  OpenAlert silent(false, 50);
  ASSERT_TRUE(silent.answered());
  EXPECT_EQ(silent.choice, AgentApprovalChoice::deny);

  // A question still open when the alert goes (the application quits) is denied at once.
  std::optional<AgentApprovalChoice> leftOpen;
  {
    AgentApprovalAlert alert;
    alert.ask(prompt(false), [&](AgentApprovalChoice c) { leftOpen = c; });
  }
  // Checked without running the event loop: the alert's destructor must deliver the denial itself.
  // leftOpen is declared outside the block so that it outlives that call.
  EXPECT_EQ(leftOpen, AgentApprovalChoice::deny);

  OpenAlert answered(false, 100);
  answered.button("allowOnce")->click();
  // Waits well past the 100 ms limit. The callback overwrites choice on each call, so a late
  // denial from the timeout would show up here.
  QTest::qWait(250);
  EXPECT_EQ(answered.choice, AgentApprovalChoice::allowOnce);
}

// Uses the real command line parser with fixed folders, so results don't depend on where the tests
// run. The result is dereferenced unchecked: the words must form a valid command.
AgentCommand parsed(std::vector<std::string> words) {
  return *AgentCommandLine::parse(words, "/", "/home/ada").command();
}

TEST(AgentIndicator, SaysWhoDidWhatAndWhetherItWasRedacted) {
  // The recording says "Not redacted" without any --no-redact flag, while a shot or an edit
  // without the flag says the information is hidden. Client names the indicator knows get their
  // display form, and my-agent stays as given.
  struct Case {
    const char* client;
    std::vector<std::string> words;
    std::string title, detail;
  } cases[] = {
      {"claude", {"shot", "--window", "Safari"}, "Claude captured a window", "Sensitive info hidden. See Settings, Agents."},
      {"my-agent", {"shot", "--screen", "1", "--no-redact"}, "my-agent captured the screen",
       "Not redacted. See Settings, Agents."},
      {"cli", {"same-area"}, "CLI captured the screen", "Sensitive info hidden. See Settings, Agents."},
      {"codex", {"record", "5"}, "Codex recorded a clip", "Not redacted. See Settings, Agents."},
      {"cursor", {"edit", "crop", "last", "--rect", "0,0,5,5"}, "Cursor made a new file from a capture",
       "Sensitive info hidden. See Settings, Agents."},
      {"cli", {"pair", "--before", "last-before", "--after", "last-after", "--no-redact"},
       "CLI made a new file from a capture", "Not redacted. See Settings, Agents."},
  };
  for (const Case& c : cases) {
    AgentCommand command = parsed(c.words);
    EXPECT_EQ(AgentIndicator::title(c.client, command), c.title);
    EXPECT_EQ(AgentIndicator::detail(command), c.detail);
  }
}

TEST(AgentIndicator, TheNoticeSitsBesideTheTrayIconInsideTheScreenEdges) {
  // A panel at the top (24 high), and one at the bottom (30 high).
  const QRect belowTop(0, 24, 1920, 1056), aboveBottom(0, 0, 1920, 1050);
  // The notice is 300 by 58, with 8 between it and the edge above or below and 12 at the sides.
  // That gives a top of 32 and a bottom position of 1050 - 8 - 58 = 984.
  const int top = 24 + 8, bottom = 1050 - 8 - 58;
  struct Case {
    const char* name;
    QRect available;
    std::optional<QRect> icon;
    int x, y;
  } cases[] = {
      {"no icon place: at the top right", belowTop, std::nullopt, 1920 - 300 - 12, top},
      {"icon in the middle: centred under it", belowTop, QRect(990, 0, 20, 20), 1000 - 150, top},
      {"icon near the left: 12 inside", belowTop, QRect(10, 0, 20, 20), 12, top},
      {"icon near the right: 12 inside", belowTop, QRect(1900, 0, 20, 20), 1920 - 300 - 12, top},
      {"tray at the bottom right: above it", aboveBottom, QRect(1890, 1054, 22, 22), 1920 - 300 - 12, bottom},
      {"tray at the bottom left: above it", aboveBottom, QRect(4, 1054, 22, 22), 12, bottom},
      {"tray low on the right edge", QRect(0, 0, 1880, 1080), QRect(1890, 1000, 22, 22), 1880 - 300 - 12,
       1080 - 8 - 58},
      {"tray high on the left edge", QRect(40, 0, 1880, 1080), QRect(8, 12, 22, 22), 40 + 12, 8},
      // Panels that reserve no room: the whole screen is available.
      {"bottom panel without room: above the icon", QRect(0, 0, 1920, 1080), QRect(1890, 1054, 22, 22),
       1920 - 300 - 12, 1054 - 8 - 58},
      {"top panel without room: below the icon", QRect(0, 0, 1920, 1080), QRect(1890, 2, 22, 22), 1920 - 300 - 12,
       2 + 22 + 8},
  };
  // The notice is centred on the icon, then kept 12 inside the available area: an icon at x 10 has
  // its centre at 20, and 20 - 150 = -130 becomes 12. With a bottom panel that reserves no room,
  // the area alone would give y 1080 - 8 - 58 = 1014, reaching down to 1072 over an icon that
  // starts at 1054, so the icon's top is used instead: 1054 - 8 - 58 = 988.
  for (const Case& c : cases) {
    QRect frame = AgentIndicator::noticeFrame(c.available, c.icon);
    EXPECT_EQ(frame, QRect(c.x, c.y, 300, 58)) << c.name;
    // States the rule behind the numbers, so a new case with a wrongly worked position that covers
    // the icon fails here too.
    if (c.icon) {
      EXPECT_FALSE(frame.intersects(*c.icon)) << c.name << " covers the icon";
    }
  }
}

TEST(AgentIndicator, TheEyeGoesBackOnlyWhenNothingElseChangedTheIcon) {
  AgentFixture fixture;
  AgentIndicator& indicator = fixture.agents().indicator();
  QSystemTrayIcon tray(AppDelegate::menuBarIcon());
  indicator.setStatusItem(&tray);
  AgentCommand shot = parsed({"shot", "--screen", "1"});

  indicator.show("cli", shot, std::nullopt, std::nullopt);
  // QIcon has no equality operator, so cache keys are compared. This needs eyeIcon and menuBarIcon
  // to hand out copies of one icon rather than draw a new one on each call.
  EXPECT_EQ(tray.icon().cacheKey(), AgentIndicator::eyeIcon().cacheKey());
  ASSERT_TRUE(indicator.panel());
  EXPECT_TRUE(indicator.panel()->isVisible());
  EXPECT_EQ(indicator.panel()->size(), QSize(300, 58));

  // A newer notice keeps the eye and the panel until its own time is up.
  QWidget* first = indicator.panel();
  indicator.show("cli", shot, std::nullopt, std::nullopt);
  EXPECT_NE(indicator.panel(), first);
  // Each show raises the generation, which tells the newer notice from the one it replaced.
  EXPECT_EQ(indicator.generation(), 2);
  // Counted from the second show, so the display times of both notices are over.
  QTest::qWait(AgentIndicator::shownMilliseconds + 300);
  EXPECT_EQ(tray.icon().cacheKey(), AppDelegate::menuBarIcon().cacheKey());
  EXPECT_FALSE(indicator.panel());

  // Whatever set the icon meanwhile keeps it.
  indicator.show("cli", shot, std::nullopt, std::nullopt);
  // Stands for any other state that takes over the tray icon while the eye is showing. Restoring
  // the menu icon regardless would wipe it out.
  QIcon other = QApplication::style()->standardIcon(QStyle::SP_MediaStop);
  tray.setIcon(other);
  QTest::qWait(AgentIndicator::shownMilliseconds + 300);
  EXPECT_EQ(tray.icon().cacheKey(), other.cacheKey());
}

// Clicking a notice shows its file through the desktop, whose answer comes
// later: the windows keep answering while the file manager is slow, and a
// desktop where nothing showed it says so, naming the file.
TEST(AgentIndicator, TheWindowsKeepAnsweringWhileTheFileManagerShowsTheFile) {
  AgentFixture fixture;
  const std::filesystem::path file = fixture.fakes.folder.path() / "Shot.png";
  std::ofstream(file) << "png";
  GuiTicks ticks;
  std::optional<bool> ticked;
  std::thread slow;
  // The desktop will answer that nothing showed the file, which is what leads to the alert at the
  // end.
  fixture.fakes.opener.handles = false;
  fixture.fakes.opener.later = [&](std::function<void()> answer) {
    // The waiter is made in the capture list, so on the GUI thread before the worker starts. The
    // worker then blocks until five ticks have come or the wait gives up, playing a slow file
    // manager.
    slow = std::thread([&ticked, wait = ticks.waiter(5), answer = std::move(answer)] {
      const bool came = wait();
      // Called from the worker, this queues the lambda for the GUI thread, so ticked and the
      // answer are touched there alone. Both happen in one call, so the alert check below needs no
      // wait of its own.
      QMetaObject::invokeMethod(qApp, [&ticked, came, answer] {
        ticked = came;
        answer();
      });
    });
  };
  AgentIndicator& indicator = fixture.agents().indicator();
  indicator.show("cli", parsed({"shot", "--screen", "1"}), file, std::nullopt);
  ASSERT_TRUE(indicator.panel());
  QTest::mouseClick(indicator.panel(), Qt::LeftButton);
  EXPECT_EQ(fixture.fakes.opener.revealed, std::vector<std::vector<std::filesystem::path>>{{file}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticked.has_value(); }, 15000));
  // Destroying a joinable std::thread ends the program, so it is joined before the checks that may
  // return early. It is not joinable if the click never reached the opener.
  if (slow.joinable()) slow.join();
  EXPECT_EQ(ticked, true) << "the GUI thread waited for the file manager";
  ASSERT_EQ(fixture.fakes.alerts.shown.size(), 1u);
  EXPECT_NE(fixture.fakes.alerts.shown.front().first.find("Shot.png"), std::string::npos);
}

// Where the desktop places our windows and won't keep the notice where
// asked (GNOME), the notice is the desktop's notification instead of a
// window in the middle of the screen; its Show shows the file.
TEST(AgentIndicator, WhereTheDesktopPlacesOurWindowsTheNoticeIsItsNotification) {
  // Declared in order of dependence: the toast uses the notices and the indicator uses the toast,
  // and destruction runs in reverse.
  FakeDesktopNotifications notices;
  AgentToast toast;
  // The second argument answers whether a window of ours can show in its place; false sends the
  // notice to the desktop.
  toast.useDesktopNotices(&notices, [] { return false; });
  std::vector<std::filesystem::path> revealed;
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "Shot.png";
  std::ofstream(file) << "png";
  // Built by hand instead of through the fixture, so that the reveal callback just records paths
  // and the placing callback reports failure.
  AgentIndicator indicator([&](const std::filesystem::path& f) { revealed.push_back(f); }, [] {},
                           [](QWindow&, const QRect&, ScreenCorner) { return false; },
                           AgentIndicator::throughNotices(toast));
  indicator.show("claude", parsed({"shot", "--screen", "1"}), file, std::nullopt);
  EXPECT_EQ(indicator.panel(), nullptr) << "a window of ours as well";
  ASSERT_NE(notices.only(), nullptr) << "nothing said";
  EXPECT_EQ(notices.only()->body, "Claude captured the screen. Sensitive info hidden. See Settings, Agents.");
  // Plays the user choosing the notification's button, which must reach the same reveal callback
  // as a click on the panel.
  notices.choose(notices.shown.begin()->first, "run");
  EXPECT_EQ(revealed, std::vector<std::filesystem::path>{file});

  // Where a window of ours shows, the notice is one.
  toast.useDesktopNotices(&notices, [] { return true; });
  indicator.show("claude", parsed({"shot", "--screen", "1"}), file, std::nullopt);
  EXPECT_NE(indicator.panel(), nullptr);
  // Takes the notices out of the toast again before both go.
  toast.useDesktopNotices(nullptr, nullptr);
}

TEST(CaptureLabels, OnlyTheExactWordsReadAsALabel) {
  AgentFixture f;
  std::filesystem::path file = f.fakes.folder.path() / "Shot.png";
  std::ofstream(file) << "x";
  // The match is on exact bytes: no case folding, no trimming, and a stray byte after a valid word
  // spoils it.
  struct Case {
    std::string stored;
    std::optional<AgentCaptureLabel> label;
  } cases[] = {
      {"before", AgentCaptureLabel::before},
      {"after", AgentCaptureLabel::after},
      {"Before", std::nullopt},
      {"before ", std::nullopt},
      {"", std::nullopt},
      {"before\xFF", std::nullopt},
      {std::string(17, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    // Written into the attribute store directly, since setLabel takes only the enum and could not
    // produce the malformed values.
    f.attributes.values[{file, std::string(AgentController::labelAttribute)}] = c.stored;
    EXPECT_EQ(f.agents().label(file), c.label) << c.stored;
  }
  f.agents().setLabel(AgentCaptureLabel::before, file);
  EXPECT_EQ(f.agents().label(file), AgentCaptureLabel::before);
  // Setting a second label replaces the first; a file carries one at a time.
  f.agents().setLabel(AgentCaptureLabel::after, file);
  EXPECT_EQ(f.agents().label(file), AgentCaptureLabel::after);

  EXPECT_FALSE(f.agents().label(f.fakes.folder.path() / "missing.png"));
  // Labelling a missing file fails silently, and the read after it must still find nothing.
  f.agents().setLabel(AgentCaptureLabel::after, f.fakes.folder.path() / "missing.png");
  EXPECT_FALSE(f.agents().label(f.fakes.folder.path() / "missing.png"));
}

TEST(CaptureLabels, ExtendedAttributesKeepTheValueInTheUserNamespace) {
  TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "Shot.png";
  std::ofstream(file) << "x";
  ExtendedFileAttributes attributes;
  // User attributes depend on the file system holding the temporary folder, so a refused first
  // write skips the test instead of failing it.
  if (!attributes.set(file, "dev.lumvik.pictrove.label", "after"))
    GTEST_SKIP() << "this file system keeps no user attributes";
  char value[16] = {};
  // Reads through the system call to show that the class adds the "user." prefix itself. getxattr
  // returns the length, 5 for "after", and writes no terminator, hence the explicit length on the
  // next line.
  ASSERT_EQ(::getxattr(file.c_str(), "user.dev.lumvik.pictrove.label", value, sizeof value), 5);
  EXPECT_EQ(std::string(value, 5), "after");
  EXPECT_EQ(attributes.get(file, "dev.lumvik.pictrove.label", 16), "after");
  // A value over the bound gives nothing at all; a cut-off "afte" would pass for real content.
  EXPECT_FALSE(attributes.get(file, "dev.lumvik.pictrove.label", 4)) << "longer than the bound";
  // The bound applies to reading alone: 17 bytes are stored without complaint, then refused by a
  // read limited to 16.
  ASSERT_TRUE(attributes.set(file, "dev.lumvik.pictrove.label", std::string(17, 'a')));
  EXPECT_FALSE(attributes.get(file, "dev.lumvik.pictrove.label", 16));
  EXPECT_FALSE(attributes.get(folder.path() / "missing", "dev.lumvik.pictrove.label", 16));
  // Writing must not create the file; it reports failure, just as reading a missing file gives no
  // value.
  EXPECT_FALSE(attributes.set(folder.path() / "missing", "dev.lumvik.pictrove.label", "after"));
}

}  // namespace
}  // namespace pictrove
