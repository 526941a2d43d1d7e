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
const std::string entry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:";
const std::string folder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// GSettings in a keyfile of the test's own, read and written beside the
// class by GLib's gsettings tool.
class GnomeKeyBindingsFixture : public ::testing::Test {
 protected:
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
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("XDG_CONFIG_HOME="); });
    environment.push_back("XDG_CONFIG_HOME=" + (scratch.path() / "config").string());
  }

  std::string gsettings(std::vector<std::string> words) {
    ProgramOptions options;
    options.environment = environment;
    ProgramRun r = runProgram(gsettingsTool, words, options);
    EXPECT_EQ(r.status, 0) << r.err;
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }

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
  B area{"capture-area", "Pictrove: Capture Area", "<Control><Shift>4", "'/opt/Pictrove/Pictrove' --intent CaptureArea"};
  B full{"capture-full-screen", "Pictrove: Capture Full Screen", "<Control><Shift>3",
         "'/opt/Pictrove/Pictrove' --intent CaptureFullScreen"};
  ASSERT_EQ(bindings->replaceOurs({area, full}), std::nullopt);
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}),
            "['" + folder + "custom0/', '" + folder + "my-pictrove-helper/', '" + folder + "pictrove-capture-area/', '" +
                folder + "pictrove-capture-full-screen/']");
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-area/", "binding"}), "'<Control><Shift>4'");
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-area/", "command"}),
            "\"'/opt/Pictrove/Pictrove' --intent CaptureArea\"");
  EXPECT_EQ(bindings->ours(), (std::vector<B>{area, full}));

  // The full-screen key changes and the area's goes: nothing of it stays.
  full.keys = "<Control><Alt>5";
  ASSERT_EQ(bindings->replaceOurs({full}), std::nullopt);
  EXPECT_EQ(gsettings({"get", list, "custom-keybindings"}),
            "['" + folder + "custom0/', '" + folder + "my-pictrove-helper/', '" + folder +
                "pictrove-capture-full-screen/']");
  EXPECT_EQ(gsettings({"get", entry + folder + "pictrove-capture-full-screen/", "binding"}), "'<Control><Alt>5'");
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

}  // namespace
}  // namespace pictrove
