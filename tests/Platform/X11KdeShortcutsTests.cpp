// KDE Plasma's screenshot shortcuts, kept by its global shortcut daemon
// (kglobalaccel5, which needs an X server), started by a bus of the test's
// own on a configuration written with kwriteconfig5 and read back with gdbus.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>

#include "Platform/DesktopScreenshotKeys.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

TEST(X11KdeShortcuts, SpectaclesKeysAreHandedOverAndGivenBackThroughTheShortcutDaemon) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  TemporaryFolder folder;
  std::vector<std::string> environment = privateEnvironment(folder.path());
  // Services started by the bus inherit its environment, and the daemon needs X, so a Qt platform
  // named there must not reach it.
  std::erase_if(environment, [](const std::string& e) { return e.starts_with("QT_QPA_PLATFORM="); });
  PrivateBus bus(folder.path() / "bus", environment, "/usr/share/dbus-1/services");
  ASSERT_FALSE(bus.address().empty());
  // The address exists only once the bus runs. The tools get it through their environment, and
  // this process through its own, for the code under test.
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  ProgramOptions options;
  options.environment = environment;
  auto tool = [&](const std::string& program, const std::vector<std::string>& words) {
    ProgramRun run = runProgram(program, words, options);
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
    return run.out;
  };
  const std::string component = "org.kde.spectacle.desktop";
  auto write = [&](const std::string& key, const std::string& value) {
    tool("/usr/bin/kwriteconfig5", {"--file", "kglobalshortcutsrc", "--group", component, "--key", key, value});
  };
  // The entries must be in place before the first call to the daemon, which the bus starts on
  // demand and which then reads them.
  write("_k_friendly_name", "Spectacle");
  // The value holds the current keys, the default keys and the title, with commas between them; a
  // tab separates several current keys.
  write("RectangularRegionScreenShot", "Meta+Shift+Print\tCtrl+Shift+4,Meta+Shift+Print,Capture Rectangular Region");
  write("FullScreenScreenShot", "Shift+Print,Shift+Print,Capture Entire Desktop");
  auto shortcut = [&](const std::string& action) {
    return tool("/usr/bin/gdbus", {"call", "--session", "--dest", "org.kde.kglobalaccel", "--object-path",
                                   "/kglobalaccel", "--method", "org.kde.KGlobalAccel.shortcut",
                                   "['" + component + "', '" + action + "', '', '']"});
  };
  // Meta+Shift+Print and Ctrl+Shift+4 as Qt numbers them.
  ASSERT_EQ(shortcut("RectangularRegionScreenShot"), "([318767113, 100663348],)\n");

  auto keys = makeDesktopScreenshotKeys(DesktopNames::parse("KDE"));
  ASSERT_EQ(keys->desktop(), "KDE");
  std::vector<DesktopKeyBinding> bindings = keys->bindings();
  ASSERT_EQ(bindings.size(), 2u);
  // The order of the two bindings is left open, so the region one is picked by its id.
  const DesktopKeyBinding& region = bindings.front().id == component + "/RectangularRegionScreenShot"
                                        ? bindings.front()
                                        : bindings.back();
  EXPECT_EQ(region.title, "Capture Rectangular Region");
  EXPECT_EQ(region.keys, (std::vector<std::string>{"Meta+Shift+Print", "Ctrl+Shift+4"}));
  auto clashes = DesktopKeys::clashes(bindings, hotkeyActionDefaults());
  // Only Ctrl+Shift+4 is also a default of ours; without it, Meta+Shift+Print alone must remain
  // below.
  ASSERT_EQ(clashes.size(), 1u);
  EXPECT_EQ(clashes.front().action, HotkeyAction::captureArea);

  ASSERT_TRUE(keys->setKeys(DesktopKeys::without(region, clashes)));
  // Asking the daemon, not the file, shows that the change took effect in the running session.
  EXPECT_EQ(shortcut("RectangularRegionScreenShot"), "([318767113],)\n");
  EXPECT_EQ(shortcut("FullScreenScreenShot"), "([50331657],)\n") << "the other binding stays";
  // region still holds both keys as first read, so setting it again is how they are given back.
  ASSERT_TRUE(keys->setKeys(region));
  EXPECT_EQ(shortcut("RectangularRegionScreenShot"), "([318767113, 100663348],)\n");
}

}  // namespace
}  // namespace pictrove
