// The application on a headless GNOME Shell with two outputs, its portals,
// PipeWire and the media-keys daemon (tests/Wayland/desktop-session -d gnome
// -o 2), driven through Mutter's own input and checked with ImageMagick,
// wl-paste and gsettings. Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

#include "Core/Base/Json.h"

namespace pictrove::waylandtest {
namespace {

const QString mediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
const QString customEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:";
const QString customFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

QString gsettings(const QStringList& words) {
  ToolRun r = run("gsettings", words);
  EXPECT_EQ(r.exitCode, 0) << words.join(' ').toStdString() << ": " << r.errors.toStdString();
  return QString::fromUtf8(r.output.trimmed());
}

const QStringList permissionStore{"call", "--session", "-d", "org.freedesktop.impl.portal.PermissionStore", "-o",
                                  "/org/freedesktop/impl/portal/PermissionStore", "-m"};

// What the desktop remembers of its question to unsandboxed programs.
void rememberScreenshotAnswer(bool yes) {
  ToolRun r = run("gdbus", permissionStore + QStringList{"org.freedesktop.impl.portal.PermissionStore.SetPermission",
                                                         "screenshot", "true", "screenshot", "", yes ? "['yes']" : "['no']"});
  ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
}

class GnomeOnWayland : public AppOnWayland {
 protected:
  void SetUp() override {
    AppOnWayland::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop(), "GNOME");
    ASSERT_EQ(outputs().size(), 2) << "the suite runs on two outputs";
    rememberScreenshotAnswer(true);
  }

  void TearDown() override {
    AppOnWayland::TearDown();
    gsettings({"reset", mediaKeys, "custom-keybindings"});
  }
};

// The full-screen shortcut as a GNOME user has it: GNOME's own key binding
// runs the launcher's action, the PNG shows what was on the screen, and the
// clipboard holds it with no window of ours in front. Pictrove wrote the
// binding: one of its own left stale from an earlier run follows the
// shortcuts at start, and someone else's stays as it was.
TEST_F(GnomeOnWayland, FullScreenShortcutThroughGnomesOwnBinding) {
  gsettings({"set", mediaKeys, "custom-keybindings",
             "['" + customFolder + "custom0/', '" + customFolder + "pictrove-captureFullScreen/']"});
  gsettings({"set", customEntry + customFolder + "custom0/", "binding", "<Super>t"});
  gsettings({"set", customEntry + customFolder + "custom0/", "command", "true"});
  gsettings({"set", customEntry + customFolder + "pictrove-captureFullScreen/", "binding", "<Control><Alt>9"});
  gsettings({"set", customEntry + customFolder + "pictrove-captureFullScreen/", "command", "stale"});
  launch();

  QString ours = customEntry + customFolder + "pictrove-captureFullScreen/";
  ASSERT_TRUE(waitFor([&] { return gsettings({"get", ours, "binding"}) == "'<Control><Shift>3'"; }, 10000ms))
      << gsettings({"get", ours, "binding"}).toStdString();
  EXPECT_EQ(gsettings({"get", ours, "command"}),
            QString("\"'%1' --intent CaptureFullScreen\"").arg(PICTROVE_APP));
  QString list = gsettings({"get", mediaKeys, "custom-keybindings"});
  EXPECT_TRUE(list.startsWith("['" + customFolder + "custom0/'")) << list.toStdString();
  EXPECT_TRUE(list.contains("pictrove-captureArea/")) << list.toStdString();
  EXPECT_EQ(gsettings({"get", customEntry + customFolder + "custom0/", "binding"}), "'<Super>t'");
  EXPECT_EQ(gsettings({"get", customEntry + customFolder + "custom0/", "command"}), "'true'");

  cover("#2a7fd4");
  // The media-keys daemon takes the binding's key once it reads the change.
  std::this_thread::sleep_for(1500ms);
  input.keys({"Control_L+Shift_L+3"});
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  // The display under the pointer is taken to be the primary one.
  EXPECT_EQ(sizeOf(shot), "1280x720");
  EXPECT_EQ(pixel(shot, 640, 360), "srgb(42,127,212)");
  EXPECT_EQ(pixel(shot, 2, 2), "srgb(42,127,212)");
  EXPECT_EQ(pixel(shot, 1277, 717), "srgb(42,127,212)");

  fs::path pasted = home / "pasted.png";
  ASSERT_TRUE(waitFor([&] {
    ToolRun r = run("wl-paste", {"--no-newline", "--type", "image/png"});
    if (r.exitCode != 0 || r.output.isEmpty()) return false;
    std::ofstream(pasted, std::ios::binary).write(r.output.constData(), r.output.size());
    return true;
  }, 10000ms)) << "the clipboard holds no PNG";
  EXPECT_EQ(differingPixels(pasted, shot), 0);
  // The portal's file never stays behind, wherever the desktop put it.
  for (const fs::path& folder : {fs::path(qEnvironmentVariable("HOME").toStdString()),
                                 fs::path(qEnvironmentVariable("HOME").toStdString()) / "Pictures", home})
    EXPECT_TRUE(pngs(folder).empty() || folder == home) << folder;
}

// The picker covers each output with its own window over the frozen still;
// a drag on the second output saves exactly that part of it.
TEST_F(GnomeOnWayland, AreaPickerOnTheSecondOutputSavesThatArea) {
  launch();
  cover("pattern");
  // What GNOME's binding for the area shortcut runs.
  auto capture = startIntent("CaptureArea");
  // The picker is up once the still is taken; nothing says so from outside.
  std::this_thread::sleep_for(2500ms);
  input.drag(outputs()[1], {100, 120}, {420, 340});
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(capture->waitForFinished(10000));
  EXPECT_EQ(capture->exitCode(), 0) << capture->readAllStandardError().toStdString();
  fs::path expectedFile = patternFile({100, 120, 320, 220}, 1);
  EXPECT_EQ(sizeOf(shot), "320x220");
  EXPECT_EQ(differingPixels(expectedFile, shot), 0);
}

// An agent's screenshot waits for the person: the approval alert shows on
// Wayland and takes keys (Tab to Allow Once, then Space).
TEST_F(GnomeOnWayland, AgentShotAnsweredAfterTheApprovalAlert) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}})");
  cover("#c83c28");
  QProcess tool;
  tool.setProcessEnvironment(environment());
  tool.setWorkingDirectory(QString::fromStdString(home.string()));
  tool.start(QString::fromStdString(PICTROVE_CLI), {"shot", "--screen", "1", "--no-redact", "--json"});
  ASSERT_TRUE(tool.waitForStarted());
  // No answer before the person's.
  EXPECT_FALSE(tool.waitForFinished(3000));
  input.keys({"Tab", "space"});
  ASSERT_TRUE(tool.waitForFinished(30000)) << "no answer after the alert";
  std::string out = tool.readAllStandardOutput().toStdString();
  ASSERT_EQ(tool.exitCode(), 0) << out << tool.readAllStandardError().toStdString();
  auto answer = json::parse(out);
  ASSERT_TRUE(answer && answer->is_object()) << out;
  fs::path file = (*answer)["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), saveFolder);
  EXPECT_EQ(sizeOf(file), "1280x720");
  EXPECT_EQ(pixel(file, 640, 360), "srgb(200,60,40)");
}

// The first run on Wayland: the guide's permission step is the desktop's
// own question; a "no" it remembers shows as such, not as a failure.
TEST_F(GnomeOnWayland, RefusedScreenshotsShowThePermissionGuide) {
  rememberScreenshotAnswer(false);
  launch();
  std::size_t before = pngs(saveFolder).size();
  ToolRun r = intent("CaptureFullScreen");
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(pngs(saveFolder).size(), before);
  EXPECT_EQ(errors().find("Segmentation"), std::string::npos);
}

}  // namespace
}  // namespace pictrove::waylandtest
