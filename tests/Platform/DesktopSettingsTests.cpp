// The desktops' own settings that Pictrove reads and turns, checked with the
// desktops' own tools: GNOME's through gsettings (GIO's key-file backend in
// the test's folder), Xfce's through xfconf-query on a bus of the test's own
// that starts Xfce's settings daemon, Plasma's desktop file as kwriteconfig5
// writes it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <gio/gio.h>

#include <QCoreApplication>
#include <QImage>
#include <QElapsedTimer>

#include "Platform/DesktopScreenshotKeys.h"
#include "Platform/DoNotDisturb.h"
#include "Platform/Linux/DesktopSettings/DesktopWallpaperReader.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds or `ms` have passed.
template <class Done>
bool waitFor(Done done, int ms) {
  // Each round serves Qt's events and then GLib's default context without blocking. GIO reports
  // changes through that context, which Qt's loop serves only when it runs on GLib's dispatcher.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    g_main_context_iteration(nullptr, FALSE);
  }
  // Asked once more, so a condition that came true in the last round counts even if the time has
  // run out.
  return done();
}

// The test's environment is kept twice: set in this process for the code under test, and as a list
// handed to the tools it starts. Both must agree, or a tool would write settings that the code
// under test doesn't read. Whatever adds a variable, as startBus does, has to add it to both.
class DesktopSettings : public ::testing::Test {
 protected:
  // Every test runs in a process of its own: GIO and the bus are first
  // reached here, after this process's folders and bus are the test's.
  void SetUp() override {
    environment = privateEnvironment(folder.path());
    environment.push_back("GSETTINGS_BACKEND=keyfile");
    for (const std::string& entry : environment) {
      // Split at the first equals sign only, so a value with one of its own stays whole: "A=b=c"
      // sets A to "b=c".
      std::size_t equals = entry.find('=');
      ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
  }

  // Xfce's settings daemon, started by a bus of the test's own when first asked.
  void startBus() {
    // The bus starts with the environment as it stands so far. Its address exists only once it
    // runs, so that is added afterwards, for the tools started from then on.
    bus = std::make_unique<PrivateBus>(folder.path() / "bus", environment, "/usr/share/dbus-1/services");
    ASSERT_FALSE(bus->address().empty());
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->address());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
  }

  // Runs a desktop's tool in the test's environment and returns its output without trailing
  // newlines, ready to compare with a literal. A failing status is recorded as a test failure, but
  // the output is still returned, so a call that is meant to fail can't go through here.
  std::string tool(const std::string& program, const std::vector<std::string>& words) {
    ProgramOptions options;
    options.environment = environment;
    ProgramRun run = runProgram(program, words, options);
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // gsettings sets a key, and this process's GIO hears of it, as a
  // desktop's own change would reach the application. GIO's key-file backend
  // learns of a change through a file monitor, on the event loop.
  std::string gsettings(const std::vector<std::string>& words) {
    // Only "set schema key value" has four words starting with "set" and is waited for. A "get"
    // returns what the tool printed straight away.
    std::string out = tool("/usr/bin/gsettings", words);
    if (words.size() == 4 && words[0] == "set") {
      GSettings* settings = g_settings_new(words[1].c_str());
      // The value is compared as GVariant prints it. Strings print in quotes but are given bare,
      // hence the second form: prefer-dark is seen as 'prefer-dark', and an empty value as ''.
      // Booleans and lists match the first form, so a list must be spelled as GVariant prints it,
      // with a space after each comma.
      auto seen = [&] {
        GVariant* value = g_settings_get_value(settings, words[2].c_str());
        gchar* printed = g_variant_print(value, FALSE);
        std::string text = printed;
        g_free(printed);
        g_variant_unref(value);
        return text == words[3] || text == "'" + words[3] + "'";
      };
      EXPECT_TRUE(waitFor(seen, 5000)) << words[1] << " " << words[2];
      g_object_unref(settings);
    }
    return out;
  }
  std::string xfconf(const std::vector<std::string>& words) { return tool("/usr/bin/xfconf-query", words); }

  // Declared before the bus, so it is destroyed after it: the bus's own folder lies inside this
  // one.
  TemporaryFolder folder;
  std::vector<std::string> environment;
  std::unique_ptr<PrivateBus> bus;
  // QCoreApplication keeps a reference to argc, so it has to live as long as the application
  // object in the test.
  int argc = 0;
};

// Returns a pointer into the caller's list, or null if no binding has the id. It is valid only
// while that list lives unchanged, so a temporary must not be passed.
const DesktopKeyBinding* find(const std::vector<DesktopKeyBinding>& bindings, const std::string& id) {
  for (const DesktopKeyBinding& b : bindings)
    if (b.id == id) return &b;
  return nullptr;
}

// Goes the whole round: read the keys, find the clash with our defaults, give up only the clashing
// key, then write the first reading back. gsettings checks both writes from outside.
TEST_F(DesktopSettings, GnomeScreenshotKeysAreHandedOverAndGivenBackAsGsettingsReadsThem) {
  gsettings({"set", "org.gnome.shell.keybindings", "screenshot", "['<Shift>Print', '<Control><Shift>4']"});
  auto keys = makeDesktopScreenshotKeys(DesktopNames::parse("ubuntu:GNOME"));
  ASSERT_EQ(keys->desktop(), "GNOME");
  // Kept in a variable for the whole test, as the screenshot pointer below points into it.
  std::vector<DesktopKeyBinding> bindings = keys->bindings();
  const DesktopKeyBinding* screenshot = find(bindings, "org.gnome.shell.keybindings screenshot");
  ASSERT_NE(screenshot, nullptr);
  EXPECT_EQ(screenshot->title, "Take a screenshot");
  EXPECT_EQ(screenshot->keys, (std::vector<std::string>{"<Shift>Print", "<Control><Shift>4"}));
  ASSERT_NE(find(bindings, "org.gnome.shell.keybindings show-screenshot-ui"), nullptr);

  auto clashes = DesktopKeys::clashes(bindings, hotkeyActionDefaults());
  // Of the two keys only <Control><Shift>4 is also a default of ours, for capturing an area.
  // <Shift>Print clashes with nothing and must survive the handover.
  ASSERT_EQ(clashes.size(), 1u);
  EXPECT_EQ(clashes.front().action, HotkeyAction::captureArea);
  ASSERT_TRUE(keys->setKeys(DesktopKeys::without(*screenshot, clashes)));
  EXPECT_EQ(gsettings({"get", "org.gnome.shell.keybindings", "screenshot"}), "['<Shift>Print']");
  // The binding still holds both keys as first read, since without() made a reduced one of its
  // own.
  ASSERT_TRUE(keys->setKeys(*screenshot));
  EXPECT_EQ(gsettings({"get", "org.gnome.shell.keybindings", "screenshot"}), "['<Shift>Print', '<Control><Shift>4']");
}

TEST_F(DesktopSettings, GnomeBannersAreHiddenWhileOnAndPutBackAsTheyWere) {
  QCoreApplication app(argc, nullptr);
  auto dnd = makeDesktopDoNotDisturb(DesktopNames::parse("GNOME"));
  ASSERT_EQ(dnd->desktop(), "GNOME");
  // Both starting values matter. From "true" the banners go off and come back; from "false" they
  // stay off, and restoring must not turn them on.
  for (const char* before : {"true", "false"}) {
    SCOPED_TRACE(before);
    gsettings({"set", "org.gnome.desktop.notifications", "show-banners", before});
    bool done = false;
    dnd->turnOn([&done] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 5000));
    EXPECT_EQ(gsettings({"get", "org.gnome.desktop.notifications", "show-banners"}), "false");
    // Cleared before the second request, or the wait below would end at once on the first one's
    // answer.
    done = false;
    dnd->restore([&done] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }, 5000));
    EXPECT_EQ(gsettings({"get", "org.gnome.desktop.notifications", "show-banners"}), before);
  }
  // Another desktop has no such switch.
  EXPECT_EQ(makeDesktopDoNotDisturb(DesktopNames::parse("LXQt"))->desktop(), std::nullopt);
}

// The picture follows the color scheme, while the placement comes from the one picture-options
// key: "scaled" reads as fit for the light and the dark picture alike.
TEST_F(DesktopSettings, GnomesDarkPictureIsTheWallpaperWhileTheDesktopPrefersDark) {
  gsettings({"set", "org.gnome.desktop.background", "picture-uri", "file:///pictures/light.png"});
  gsettings({"set", "org.gnome.desktop.background", "picture-uri-dark", "file:///pictures/dark.png"});
  gsettings({"set", "org.gnome.desktop.background", "picture-options", "scaled"});
  gsettings({"set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark"});
  EXPECT_EQ(DesktopWallpaperReader::current(DesktopNames::parse("GNOME"), processEnvironment()),
            (DesktopWallpaper{"file:///pictures/dark.png", WallpaperPlacement::fit}));
  gsettings({"set", "org.gnome.desktop.interface", "color-scheme", "default"});
  EXPECT_EQ(DesktopWallpaperReader::current(DesktopNames::parse("GNOME"), processEnvironment()),
            (DesktopWallpaper{"file:///pictures/light.png", WallpaperPlacement::fit}));
  // No dark picture: the light one shows in the dark too.
  gsettings({"set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark"});
  gsettings({"set", "org.gnome.desktop.background", "picture-uri-dark", ""});
  EXPECT_EQ(DesktopWallpaperReader::current(DesktopNames::parse("GNOME"), processEnvironment())->picture, "file:///pictures/light.png");
  // GNOME's settings name a picture wherever they are installed; another
  // desktop never showed it.
  for (const char* other : {"", "LXQt", "sway", "openbox"})
    EXPECT_EQ(DesktopWallpaperReader::current(DesktopNames::parse(other), processEnvironment()), std::nullopt) << other;
}

// Covers three Xfce channels on one bus: the keyboard shortcuts, the notification daemon's switch
// and the desktop's backdrop. The bus must run before the first xfconf-query, which reaches the
// settings daemon through it.
TEST_F(DesktopSettings, XfceScreenshotKeysDoNotDisturbAndWallpaperAsXfconfQueryReadsThem) {
  QCoreApplication app(argc, nullptr);
  startBus();
  const std::string area = "/commands/custom/<Primary><Shift>4";
  // Xfce stores a shortcut as a property named after the key, with the command as its value. -n
  // creates the property, and -t gives the type a new one needs.
  xfconf({"-c", "xfce4-keyboard-shortcuts", "-p", area, "-n", "-t", "string", "-s", "xfce4-screenshooter -r"});
  xfconf({"-c", "xfce4-keyboard-shortcuts", "-p", "/commands/custom/<Shift>Print", "-n", "-t", "string", "-s",
          "xfce4-screenshooter -r"});
  // A shortcut for another program, there to show that it is neither listed among the screenshot
  // keys nor lost when those are changed.
  xfconf({"-c", "xfce4-keyboard-shortcuts", "-p", "/commands/custom/<Alt>t", "-n", "-t", "string", "-s",
          "exo-open --launch TerminalEmulator"});

  auto keys = makeDesktopScreenshotKeys(DesktopNames::parse("XFCE"));
  std::vector<DesktopKeyBinding> bindings = keys->bindings();
  // Two properties run the same command, so they come back as one binding with the command as its
  // id. The terminal's shortcut is left out, which makes one of three.
  ASSERT_EQ(bindings.size(), 1u) << "only the screenshot tool's keys";
  EXPECT_EQ(bindings.front().id, "xfce4-screenshooter -r");
  auto clashes = DesktopKeys::clashes(bindings, hotkeyActionDefaults());
  ASSERT_EQ(clashes.size(), 1u);
  ASSERT_TRUE(keys->setKeys(DesktopKeys::without(bindings.front(), clashes)));
  std::string listed = xfconf({"-c", "xfce4-keyboard-shortcuts", "-l"});
  // Giving up a key removes its whole property; an empty value would still be listed.
  EXPECT_EQ(listed.find(area), std::string::npos) << listed;
  EXPECT_NE(listed.find("/commands/custom/<Shift>Print"), std::string::npos) << listed;
  EXPECT_NE(listed.find("/commands/custom/<Alt>t"), std::string::npos) << "other keys stay";
  ASSERT_TRUE(keys->setKeys(bindings.front()));
  EXPECT_EQ(xfconf({"-c", "xfce4-keyboard-shortcuts", "-p", area}), "xfce4-screenshooter -r");

  // Do not disturb: on while recording, then as it was, unset included.
  auto dnd = makeDesktopDoNotDisturb(DesktopNames::parse("XFCE"));
  ASSERT_EQ(dnd->desktop(), "Xfce");
  bool done = false;
  dnd->turnOn([&done] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }, 10000));
  EXPECT_EQ(xfconf({"-c", "xfce4-notifyd", "-p", "/do-not-disturb"}), "true");
  done = false;
  dnd->restore([&done] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }, 10000));
  ProgramOptions options;
  options.environment = environment;
  // Run directly, because xfconf() expects success and here the failure is the proof: xfconf-query
  // fails for a property that doesn't exist. The switch was never set before, so restoring has to
  // remove it, not write false.
  EXPECT_NE(runProgram("/usr/bin/xfconf-query", {"-c", "xfce4-notifyd", "-p", "/do-not-disturb"}, options).status, 0)
      << "unset again";

  // The backdrop of the first monitor's first workspace.
  const std::string backdrop = "/backdrop/screen0/monitorVirtual-1/workspace0/";
  xfconf({"-c", "xfce4-desktop", "-p", backdrop + "last-image", "-n", "-t", "string", "-s", "/pictures/lake.jpg"});
  xfconf({"-c", "xfce4-desktop", "-p", backdrop + "image-style", "-n", "-t", "int", "-s", "1"});
  EXPECT_EQ(DesktopWallpaperReader::current(DesktopNames::parse("XFCE"), processEnvironment()),
            (DesktopWallpaper{"/pictures/lake.jpg", WallpaperPlacement::center}));
}

TEST_F(DesktopSettings, PlasmasWallpaperIsReadFromItsDesktopFileAndAPackageGivesItsLargestPicture) {
  // Writes one key with KDE's own tool, each nested group as a --group of its own:
  // {"Containments", "8"} becomes --group Containments --group 8. The bare file name lands in the
  // configuration folder that the test's environment names.
  auto write = [&](const std::vector<std::string>& groups, const std::string& key, const std::string& value) {
    std::vector<std::string> words{"--file", "plasma-org.kde.plasma.desktop-appletsrc"};
    for (const std::string& g : groups) words.insert(words.end(), {"--group", g});
    words.insert(words.end(), {"--key", key, value});
    tool("/usr/bin/kwriteconfig5", words);
  };
  // Containment 3 is a panel with a picture of its own. It comes first in the file but must be
  // passed over for the desktop, containment 8.
  write({"Containments", "3"}, "plugin", "org.kde.panel");
  write({"Containments", "3", "Wallpaper", "org.kde.image", "General"}, "Image", "file:///panel.png");
  write({"Containments", "8"}, "plugin", "org.kde.plasma.folder");
  fs::path package = folder.path() / "wallpapers" / "Next";
  fs::create_directories(package / "contents" / "images");
  // All three pictures are really 4 by 4, so the size can only come from the file name. Sorted as
  // text, 800x600 would be last; compared as numbers, 5120x2880 is the largest.
  for (const char* name : {"1920x1080.png", "5120x2880.png", "800x600.png"}) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(QString::fromStdString((package / "contents" / "images" / name).string())));
  }
  // The setting names the package's folder, not a picture. current() hands on what was set, and
  // pictureFile() picks the file inside it.
  write({"Containments", "8", "Wallpaper", "org.kde.image", "General"}, "Image", "file://" + package.string());
  write({"Containments", "8", "Wallpaper", "org.kde.image", "General"}, "FillMode", "6");
  auto found = DesktopWallpaperReader::current(DesktopNames::parse("KDE"), processEnvironment());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->placement, WallpaperPlacement::center);
  EXPECT_EQ(DesktopWallpaperReader::pictureFile(found->picture), package / "contents" / "images" / "5120x2880.png");
  // An absolute path comes back as it is, though the test makes no such file. A web address and a
  // relative path name no local file that could be read, so they give nothing.
  EXPECT_EQ(DesktopWallpaperReader::pictureFile("/pictures/lake.jpg"), fs::path("/pictures/lake.jpg"));
  EXPECT_EQ(DesktopWallpaperReader::pictureFile("https://example.com/lake.jpg"), std::nullopt);
  EXPECT_EQ(DesktopWallpaperReader::pictureFile("pictures/lake.jpg"), std::nullopt);
}

}  // namespace
}  // namespace pictrove
