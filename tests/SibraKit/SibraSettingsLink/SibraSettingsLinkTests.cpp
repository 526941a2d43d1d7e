/*
 * Checks which settings program and arguments a destination gives on each desktop, the path text
 * shown for it, and the button built on both. The fixture writes small shell scripts under the
 * real programs' names into a temporary folder and passes a PATH that leads there, so no real
 * settings program is started. Most checks compare the command that would be run; the button test
 * clicks and waits for the script's output file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <QPushButton>
#include <QVBoxLayout>

#include "SibraKit/SibraSettingsLink/SettingsLinkButton.h"
#include "SibraKit/SibraSettingsLink/SibraSettingsLink.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using Kind = SettingsDestination::Kind;

// A folder of stand-in settings programs that write their arguments to `ran`.
class SettingsPrograms : public ::testing::Test {
 protected:
  // The script writes to a ".part" file and then renames it, so whoever waits for `ran` to appear
  // never reads it half written. With `runnable` false the file gets mode 0600: it is there under
  // the right name but can't be executed.
  fs::path install(const std::string& name, bool runnable = true) {
    fs::create_directories(bin());
    fs::path program = bin() / name;
    // The stream is a temporary, closed at the end of the statement; Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" > '" << ran().string() << ".part'\nmv '" << ran().string()
                           << ".part' '" << ran().string() << "'\n";
    fs::permissions(program, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return program;
  }
  // The PATH the stand-ins are found on, with places that hold none.
  Environment path() const { return environmentOf({"PATH=/nonexistent::relative:" + bin().string()}); }
  fs::path bin() const { return folder.path() / "bin"; }
  fs::path ran() const { return folder.path() / "ran"; }

  // GoogleTest builds a new fixture object for each test, so programs installed by one test aren't
  // found by the next.
  TemporaryFolder folder;
};

TEST_F(SettingsPrograms, TheDesktopsSettingsProgramOpensTheThreePlacesItHas) {
  struct Case {
    const char* desktop;
    const char* program;
    Kind destination;
    std::vector<std::string> arguments;
  };
  // The desktop text is a colon-separated list in any letter case: "ubuntu:GNOME" matches by its
  // second name and "gnome" like "GNOME". Empty arguments mean the program is run bare.
  const Case cases[] = {
      {"GNOME", "gnome-control-center", Kind::keyboardShortcuts, {"keyboard"}},
      {"ubuntu:GNOME", "gnome-control-center", Kind::accessibility, {"universal-access"}},
      {"gnome", "gnome-control-center", Kind::notifications, {"notifications"}},
      {"KDE", "systemsettings", Kind::keyboardShortcuts, {"kcm_keys"}},
      {"X-Cinnamon", "cinnamon-settings", Kind::keyboardShortcuts, {"keyboard"}},
      {"XFCE", "xfce4-keyboard-settings", Kind::keyboardShortcuts, {}},
      {"MATE", "mate-at-properties", Kind::accessibility, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    // Emptied for each case, so the only program to be found is the one this case installs.
    fs::remove_all(bin());
    fs::path program = install(c.program);
    // The command starts with the program's full path, not its bare name: for KDE it is
    // bin/systemsettings in the test's folder, then "kcm_keys".
    std::vector<std::string> expected{program.string()};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(SibraSettingsLink::command(c.destination, DesktopNames::parse(c.desktop), path()), expected);
  }
}

TEST_F(SettingsPrograms, PlacesWithoutACounterpartAndMissingProgramsOpenNothing) {
  // The right program is in place for the first checks, so an empty result there comes from the
  // destination and not from a missing program.
  install("gnome-control-center");
  for (Kind kind : {Kind::screenRecording, Kind::microphone, Kind::camera, Kind::photos, Kind::location,
                    Kind::contacts, Kind::calendars, Kind::speechRecognition, Kind::fullDiskAccess,
                    Kind::filesAndFolders, Kind::inputMonitoring, Kind::automation, Kind::loginItems,
                    Kind::appleIntelligence, Kind::appSettings})
    EXPECT_EQ(SibraSettingsLink::command(kind, DesktopNames::parse("GNOME"), path()), std::nullopt) << int(kind);
  EXPECT_EQ(SibraSettingsLink::command(SettingsDestination::other("Somewhere → Else"), DesktopNames::parse("GNOME"), path()),
            std::nullopt);
  // Another desktop, none named, or its program not installed or not runnable.
  for (const char* other : {"KDE", "", "LXQt", "GNOMEX"})
    EXPECT_EQ(SibraSettingsLink::command(Kind::keyboardShortcuts, DesktopNames::parse(other), path()), std::nullopt) << other;
  // The same name is put back without its execute bit, so the lookup has to test for more than the
  // file being there.
  fs::remove_all(bin());
  install("gnome-control-center", false);
  EXPECT_EQ(SibraSettingsLink::command(Kind::keyboardShortcuts, DesktopNames::parse("GNOME"), path()), std::nullopt);
}

// The application's name goes into the notifications path but not into the keyboard one, and the
// text given to `other` comes back unchanged.
TEST(SibraSettingsLinkPath, OnlyPlacesWithACounterpartHaveAPathAndOtherKeepsItsOwn) {
  EXPECT_EQ(SibraSettingsLink::path(Kind::notifications, "Pictrove"), "Settings → Notifications → Pictrove");
  EXPECT_EQ(SibraSettingsLink::path(Kind::keyboardShortcuts, "Pictrove"), "Settings → Keyboard → Keyboard Shortcuts");
  EXPECT_EQ(SibraSettingsLink::path(SettingsDestination::other("A → b ✓"), "Pictrove"), "A → b ✓");
  for (Kind kind : {Kind::screenRecording, Kind::loginItems, Kind::appleIntelligence, Kind::appSettings})
    EXPECT_EQ(SibraSettingsLink::path(kind, "Pictrove"), std::nullopt) << int(kind);
  // Two `other` destinations are equal only when their texts are, although their kind is the same.
  EXPECT_EQ(SettingsDestination::other("a"), SettingsDestination::other("a"));
  EXPECT_FALSE(SettingsDestination::other("a") == SettingsDestination::other("b"));
  EXPECT_FALSE(SettingsDestination(Kind::camera) == SettingsDestination(Kind::photos));
}

TEST_F(SettingsPrograms, TheKeyboardButtonRunsTheStandInUnderGnomeAndIsHiddenElsewhere) {
  install("gnome-control-center");
  // In a window, as the settings show it.
  QWidget window;
  // The window becomes the parent of the layout and of both buttons and deletes them, hence the
  // plain `new`.
  auto* column = new QVBoxLayout(&window);
  auto* gnome = new SettingsLinkButton(QStringLiteral("Open Keyboard Shortcuts…"), Kind::keyboardShortcuts, false,
                                       DesktopNames::parse("GNOME"), path());
  auto* kde = new SettingsLinkButton(QStringLiteral("Open Keyboard Shortcuts…"), Kind::keyboardShortcuts, false,
                                     DesktopNames::parse("KDE"), path());
  column->addWidget(gnome);
  column->addWidget(kde);
  // isVisible() is true only once the window around a widget is shown too, so both checks have to
  // follow this.
  window.show();
  EXPECT_TRUE(gnome->isVisible());
  EXPECT_FALSE(kde->isVisible());
  ASSERT_NE(gnome->button(), nullptr);
  EXPECT_TRUE(gnome->showsSomething());
  SettingsLinkButton& button = *gnome;
  EXPECT_EQ(button.button()->text(), QStringLiteral("Open Keyboard Shortcuts…"));
  button.button()->click();
  // The script runs as a process of its own and may finish after click() returns, so the file is
  // polled every 20 ms for at most five seconds.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(ran()) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The script echoes its arguments, so the single argument "keyboard" arrives with a newline
  // after it.
  EXPECT_EQ(slurp(ran()), "keyboard\n");

  for (const char* elsewhere : {"KDE", "", "XFCE"}) {
    SettingsLinkButton hidden(QStringLiteral("Open Keyboard Shortcuts…"), Kind::keyboardShortcuts, false,
                              DesktopNames::parse(elsewhere), path());
    EXPECT_EQ(hidden.button(), nullptr) << elsewhere;
    EXPECT_FALSE(hidden.showsSomething()) << elsewhere;
  }
  // A place with no counterpart shows nothing even with its path asked for;
  // `other` shows only its path.
  SettingsLinkButton login(QStringLiteral("Open Login Items…"), Kind::loginItems, true, DesktopNames::parse("GNOME"), path());
  EXPECT_FALSE(login.showsSomething());
  SettingsLinkButton other(QString(), SettingsDestination::other("Somewhere"), false, DesktopNames::parse("GNOME"), path());
  EXPECT_EQ(other.button(), nullptr);
  EXPECT_TRUE(other.showsSomething());
}

}  // namespace
}  // namespace pictrove
