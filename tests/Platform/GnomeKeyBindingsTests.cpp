/*
 * Checks that GnomeKeyBindings adds, changes and removes its own custom shortcuts in GNOME's
 * settings and leaves other programs' alone. The fixture points both this process and the
 * gsettings tool at one keyfile in a scratch folder. The tests plant foreign entries with the
 * tool, call replaceOurs, then read the result back both through the tool and through ours(). A
 * shortcut lives in two places, a path in the custom-keybindings list and the values stored under
 * that path, so both are checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QStandardPaths>

#include "Platform/Linux/KeyBindings/GnomeKeyBindings.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

constexpr const char* list = "org.gnome.settings-daemon.plugins.media-keys";
// Joined with a path, this makes the schema:path form gsettings needs for a schema that can sit at
// many paths. Such paths begin and end with a slash, so names added to folder end in one too.
const std::string entry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:";
const std::string folder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
// As DesktopShortcut::command quotes the bundle's forwarder.
const std::string forwarder = "'/opt/Pictrove/Helpers/pictrove-intent'";

// GSettings in a keyfile of the test's own, read and written beside the
// class by GLib's gsettings tool.
class GnomeKeyBindingsFixture : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so the tests may use bindings without checking
  // for null.
  void SetUp() override {
    gsettingsTool = QStandardPaths::findExecutable(QStringLiteral("gsettings")).toStdString();
    bindings = GnomeKeyBindings::open();
    if (gsettingsTool.empty() || !bindings) GTEST_SKIP() << "GNOME's settings daemon schemas aren't installed";
    // Before GLib picks its backend, which it does once per process.
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    ::setenv("XDG_CONFIG_HOME", (scratch.path() / "config").c_str(), 1);
    fs::create_directories(scratch.path() / "config");
    environment = privateEnvironment(scratch.path() / "tool");
    environment.push_back("GSETTINGS_BACKEND=keyfile");
    // The tool must get the same config folder as this process, or neither side would see what the
    // other wrote. Any earlier entry is removed first so that the variable isn't given twice.
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("XDG_CONFIG_HOME="); });
    environment.push_back("XDG_CONFIG_HOME=" + (scratch.path() / "config").string());
  }

  // Runs the tool and returns what it printed, less one final newline. Values come back in
  // GVariant text form: a string is in single quotes, or in double quotes when it contains a
  // single quote itself, as the forwarder's commands do. A failing run marks the test failed but
  // doesn't stop it.
  std::string gsettings(std::vector<std::string> words) {
    ProgramOptions options;
    options.environment = environment;
    ProgramRun r = runProgram(gsettingsTool, words, options);
    EXPECT_EQ(r.status, 0) << r.err;
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }

  // Declared first and so destroyed last: the folder outlasts bindings, which is destroyed before
  // it.
  TemporaryFolder scratch;
  std::string gsettingsTool;
  std::vector<std::string> environment;
  std::unique_ptr<GnomeKeyBindings> bindings;
};

TEST_F(GnomeKeyBindingsFixture, AddsChangesAndRemovesOnlyItsOwn) {
  // Someone's own shortcuts, one of them with a name like ours.
  gsettings({"set", list, "custom-keybindings", "['" + folder + "custom0/', '" + folder + "my-pictrove-helper/']"});
  gsettings({"set", entry + folder + "custom0/", "binding", "<Super>t"});
  gsettings({"set", entry + folder + "custom0/", "command", "gnome-terminal"});
  gsettings({"set", entry + folder + "my-pictrove-helper/", "binding", "<Super>p"});

  using B = DesktopKeyBindings::Binding;
  // The id decides the path: "capture-area" is expected under "pictrove-capture-area/". The third
  // value is read back as the entry's binding and the fourth as its command.
  B area{"capture-area", "Pictrove: Capture Area", "<Control><Shift>4", forwarder + " CaptureArea"};
  B full{"capture-full-screen", "Pictrove: Capture Full Screen", "<Control><Shift>3", forwarder + " CaptureFullScreen"};
  ASSERT_EQ(bindings->replaceOurs({area, full}), std::nullopt);
  // Ours come after the entries already listed, in the order they were passed.
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}),
            "['" + folder + "custom0/', '" + folder + "my-pictrove-helper/', '" + folder + "pictrove-capture-area/', '" +
                folder + "pictrove-capture-full-screen/']");
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-area/", "binding"}), "'<Control><Shift>4'");
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-area/", "command"}),
            "\"'/opt/Pictrove/Helpers/pictrove-intent' CaptureArea\"");
  EXPECT_EQ(bindings->ours(), (std::vector<B>{area, full}));

  // The full-screen key changes and the area's goes: nothing of it stays.
  full.keys = "<Control><Alt>5";
  // The argument is the whole wanted set, not an addition: area is left out, so it is removed,
  // while full keeps its path and gets the new keys.
  ASSERT_EQ(bindings->replaceOurs({full}), std::nullopt);
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}),
            "['" + folder + "custom0/', '" + folder + "my-pictrove-helper/', '" + folder +
                "pictrove-capture-full-screen/']");
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-full-screen/", "binding"}), "'<Control><Alt>5'");
  // Empty again, so the stored values were reset as well as the path being taken off the list.
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-area/", "binding"}), "''");
  EXPECT_EQ(bindings->ours(), (std::vector<B>{full}));

  ASSERT_EQ(bindings->replaceOurs({}), std::nullopt);
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}),
            "['" + folder + "custom0/', '" + folder + "my-pictrove-helper/']");
  EXPECT_TRUE(bindings->ours().empty());
  // The others are as they were.
  EXPECT_EQ(gsettings({"get", entry + folder + "custom0/", "binding"}), "'<Super>t'");
  EXPECT_EQ(gsettings({"get", entry + folder + "custom0/", "command"}), "'gnome-terminal'");
  EXPECT_EQ(gsettings({"get", entry + folder + "my-pictrove-helper/", "binding"}), "'<Super>p'");
}

// Another program's bindings under paths like ours, one of them the very path
// ours would take, are neither changed nor removed; ours go beside them. One
// of ours that a copy of Pictrove elsewhere wrote is still ours.
TEST_F(GnomeKeyBindingsFixture, OthersBindingsUnderOurPathsStayTheirs) {
  const std::string planted = folder + "pictrove-capture-area/";
  const std::string helper = folder + "pictrove-helper/";
  const std::string earlier = folder + "pictrove-capture-full-screen/";
  gsettings({"set", list, "custom-keybindings", "['" + planted + "', '" + helper + "', '" + earlier + "']"});
  gsettings({"set", entry + planted, "binding", "<Super>a"});
  // This sits at the very path "capture-area" would take, but runs another program, so the path
  // alone must not make an entry ours.
  gsettings({"set", entry + planted, "command", "other-tool --area"});
  gsettings({"set", entry + helper, "binding", "<Super>h"});
  // The word pictrove appears in the path and the command, yet the program run isn't the
  // forwarder.
  gsettings({"set", entry + helper, "command", "\"'/opt/Other/bin/helper' --pictrove\""});
  gsettings({"set", entry + earlier, "binding", "<Control><Shift>3"});
  // The inner single quotes belong to the command and keep the folder with a space in one word;
  // the outer double quotes are for gsettings to parse.
  gsettings({"set", entry + earlier, "command", "\"'/old place/Pictrove/Helpers/pictrove-intent' CaptureFullScreen\""});

  using B = DesktopKeyBindings::Binding;
  // Of the three planted entries only the last counts. No name was planted for it, so an empty one
  // is expected.
  EXPECT_EQ(bindings->ours(), (std::vector<B>{{"capture-full-screen", "", "<Control><Shift>3",
                                               "'/old place/Pictrove/Helpers/pictrove-intent' CaptureFullScreen"}}));
  B area{"capture-area", "Pictrove: Capture Area", "<Control><Shift>4", forwarder + " CaptureArea"};
  B full{"capture-full-screen", "Pictrove: Capture Full Screen", "<Control><Shift>3", forwarder + " CaptureFullScreen"};
  ASSERT_EQ(bindings->replaceOurs({area, full}), std::nullopt);
  // The plain path is taken by the other program, so the new entry gets the suffix ".2".
  const std::string beside = folder + "pictrove-capture-area.2/";
  // The foreign paths keep their places and ours follow in the order passed, so the reused path,
  // third before, now comes after the new one.
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}),
            "['" + planted + "', '" + helper + "', '" + beside + "', '" + earlier + "']");
  EXPECT_EQ(gsettings({"get", entry + beside, "command"}), "\"" + area.command + "\"");
  // The entry from the other copy is taken over in place: same path, but the command now names
  // this forwarder.
  EXPECT_EQ(gsettings({"get", entry + earlier, "command"}), "\"" + full.command + "\"");
  EXPECT_EQ(bindings->ours(), (std::vector<B>{area, full}));

  ASSERT_EQ(bindings->replaceOurs({}), std::nullopt);
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}), "['" + planted + "', '" + helper + "']");
  EXPECT_EQ(gsettings({"get", entry + planted, "binding"}), "'<Super>a'");
  EXPECT_EQ(gsettings({"get", entry + planted, "command"}), "'other-tool --area'");
  EXPECT_EQ(gsettings({"get", entry + helper, "binding"}), "'<Super>h'");
  EXPECT_EQ(gsettings({"get", entry + helper, "command"}), "\"'/opt/Other/bin/helper' --pictrove\"");
  // The suffixed entry's values are cleared too, not only its place in the list.
  EXPECT_EQ(gsettings({"get", entry + beside, "command"}), "''");
}

}  // namespace
}  // namespace pictrove
