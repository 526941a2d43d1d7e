// The application on a headless GNOME Shell with two outputs, its portals,
// PipeWire and the media-keys daemon (tests/Wayland/desktop-session -d gnome
// -o 2), driven through Mutter's own input and checked with ImageMagick,
// wl-paste and gsettings. Labelled wayland.
#include <signal.h>

#include <QElapsedTimer>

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

// The desktop's answer for unsandboxed programs: "yes", "no", or empty when
// it remembers none and so asks.
std::string rememberedScreenshotAnswer() {
  ToolRun r = run("gdbus", permissionStore + QStringList{"org.freedesktop.impl.portal.PermissionStore.Lookup",
                                                         "screenshot", "screenshot"});
  std::smatch m;
  const std::string out = r.output.toStdString();
  if (r.exitCode != 0 || !std::regex_search(out, m, std::regex(R"('': \['(\w+)'\])"))) return {};
  return m[1];
}

struct AccessDialogs : MethodCalls {
  AccessDialogs() : MethodCalls("org.freedesktop.impl.portal.Access", "AccessDialog") {}
  int shown() { return count(); }
};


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

  // The desktop remembers no answer: its next screenshot for us asks.
  static void forgetScreenshotAnswer() {
    run("gdbus", permissionStore + QStringList{"org.freedesktop.impl.portal.PermissionStore.DeletePermission",
                                               "screenshot", "screenshot", ""});
    ASSERT_EQ(rememberedScreenshotAnswer(), "");
  }

  // The desktop's access dialog has the focus, on Deny: Allow is the next
  // button.
  bool allowInTheDesktopsDialog() {
    return pressUntil({"Tab", "space"}, [] { return rememberedScreenshotAnswer() == "yes"; });
  }

  // Returns once a window of ours covers the middle of an output over the
  // cover of `colour`, as GNOME's own screenshot tool sees it. (New windows
  // open in the middle of the output the pointer is on.)
  void waitForOurWindowOver(const std::string& colour) {
    const fs::path seen = home / "seen.png";
    std::string last;
    ASSERT_TRUE(waitFor(
        [&] {
          ToolRun shot = run("gnome-screenshot", {"-f", QString::fromStdString(seen.string())});
          if (shot.exitCode != 0 || !fs::exists(seen)) {
            last = shot.errors.toStdString();
            return false;
          }
          last = pixel(seen, 640, 360) + " " + pixel(seen, 1920, 360);
          return pixel(seen, 640, 360) != colour || pixel(seen, 1920, 360) != colour;
        },
        20000ms))
        << "no window of ours showed: " << last << "; " << errors();
    fs::remove(seen);
    // Mapped is not yet focused.
    std::this_thread::sleep_for(500ms);
  }

  // Presses `keys` until `done` holds, waiting `each` for it after every
  // press: on a loaded machine a window may take its time to get the focus,
  // and a press before that lands nowhere.
  bool pressUntil(const QStringList& keys, const std::function<bool()>& done, std::chrono::milliseconds each = 6000ms) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      input.keys(keys);
      if (waitFor(done, each)) return true;
    }
    return false;
  }

  // A first start over a cover of `colour` (`seen` as ImageMagick reads
  // it), the desktop remembering no answer: Return on the welcome, and the
  // desktop asks.
  void startFreshAndAsk(const QString& colour, const std::string& seen, AccessDialogs& dialogs) {
    forgetScreenshotAnswer();
    cover(colour);
    launchWith(R"({"preferences.v1": {"saveFolderPath": ")" + saveFolder.string() + R"("}})");
    ASSERT_NO_FATAL_FAILURE(waitForOurWindowOver(seen));
    ASSERT_TRUE(pressUntil({"Return"}, [&] { return dialogs.shown() == 1; }, 10000ms)) << "the desktop didn't ask";
  }

  // The PNG that GNOME's binding of the full-screen shortcut writes, the
  // whole primary display in `colour`; empty, the failure noted, when none.
  fs::path fullScreenShortcutShot(const std::string& colour) {
    // The media-keys daemon takes the binding's key once it reads the change.
    std::this_thread::sleep_for(1500ms);
    input.keys({"Control_L+Shift_L+3"});
    fs::path shot = newCapture(saveFolder, 0);
    if (shot.empty()) return shot;
    // The display under the pointer is taken to be the primary one.
    EXPECT_EQ(sizeOf(shot), "1280x720");
    for (QPoint at : {QPoint(640, 360), QPoint(2, 2), QPoint(1277, 717)})
      EXPECT_EQ(pixel(shot, at.x(), at.y()), colour) << at.x() << "," << at.y();
    return shot;
  }

  // The welcome was finished, as the settings file says.
  bool onboarded() const {
    Json settings = Json::parse(std::ifstream(config / "defaults.json"), nullptr, false);
    return settings.is_object() && settings.contains("preferences.v1") &&
           settings["preferences.v1"].value("hasCompletedOnboarding", false);
  }

  // Agents allowed, and the restore token the desktop session seeded kept in
  // the settings for the first output, as the desktop would have handed it over.
  void launchWithScreenCastToken() {
    const std::string seeded = qEnvironmentVariable("DESKTOP_SCREENCAST_TOKEN").toStdString();
    ASSERT_FALSE(seeded.empty()) << "the desktop session seeds a ScreenCast token";
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}, "screenCastRestoreToken": {")" +
               outputs()[0].toStdString() + R"(": ")" + seeded + R"("}})");
  }

  // The desktop's video stream that Pictrove's screen stream is linked to,
  // as PipeWire lists them; none before they are linked.
  static std::optional<int> linkedScreenStream() {
    Json all = Json::parse(run("pw-dump", {}).output.toStdString(), nullptr, false);
    if (!all.is_array()) return std::nullopt;
    auto info = [](const Json& object) { return object.is_object() && object.contains("info") ? object["info"] : Json(); };
    std::optional<int> ours;
    for (const Json& object : all) {
      Json props = info(object).is_object() && info(object).contains("props") ? info(object)["props"] : Json();
      if (props.is_object() && props.value("media.role", "") == "Screen" &&
          props.value("media.class", "") == "Stream/Input/Video")
        ours = object.value("id", -1);
    }
    if (!ours) return std::nullopt;
    for (const Json& object : all)
      if (object.value("type", "") == "PipeWire:Interface:Link" && info(object).is_object() &&
          info(object).value("input-node-id", -1) == *ours)
        return info(object).value("output-node-id", -1);
    return std::nullopt;
  }

  // The file an agent's request answers with once the person allowed it;
  // empty, the failure noted, when there is none.
  fs::path allowedAgentFile(const QStringList& words) {
    AgentAnswer asked = askAllowed(words);
    if (!asked.answered) {
      ADD_FAILURE() << "no answer after the alert: " << errors();
      return {};
    }
    EXPECT_EQ(asked.exitCode, 0) << asked.out << asked.err;
    auto answer = json::parse(asked.out);
    if (!answer || !answer->is_object() || !answer->contains("file")) {
      ADD_FAILURE() << "no file in the answer: " << asked.out;
      return {};
    }
    fs::path file = (*answer)["file"].get<std::string>();
    EXPECT_EQ(file.parent_path(), saveFolder);
    return file;
  }
};

// The full-screen shortcut as a GNOME user has it: GNOME's own key binding
// runs the launcher's action, the PNG shows what was on the screen, and the
// clipboard holds it with no window of ours in front. Pictrove wrote the
// binding: one of its own left stale from an earlier run (of a bundle that
// was elsewhere) follows the shortcuts at start, and someone else's stays as
// it was, also under a path like ours.
TEST_F(GnomeOnWayland, FullScreenShortcutThroughGnomesOwnBinding) {
  gsettings({"set", mediaKeys, "custom-keybindings",
             "['" + customFolder + "custom0/', '" + customFolder + "pictrove-captureArea/', '" + customFolder +
                 "pictrove-captureFullScreen/']"});
  gsettings({"set", customEntry + customFolder + "custom0/", "binding", "<Super>t"});
  gsettings({"set", customEntry + customFolder + "custom0/", "command", "true"});
  gsettings({"set", customEntry + customFolder + "pictrove-captureArea/", "binding", "<Super>a"});
  gsettings({"set", customEntry + customFolder + "pictrove-captureArea/", "command", "false"});
  gsettings({"set", customEntry + customFolder + "pictrove-captureFullScreen/", "binding", "<Control><Alt>9"});
  gsettings({"set", customEntry + customFolder + "pictrove-captureFullScreen/", "command",
             "\"'/opt/Earlier Pictrove/Helpers/pictrove-intent' CaptureFullScreen\""});
  launch();

  QString ours = customEntry + customFolder + "pictrove-captureFullScreen/";
  ASSERT_TRUE(waitFor([&] { return gsettings({"get", ours, "binding"}) == "'<Control><Shift>3'"; }, 10000ms))
      << gsettings({"get", ours, "binding"}).toStdString();
  EXPECT_EQ(gsettings({"get", ours, "command"}), QString("\"'%1' CaptureFullScreen\"").arg(forwarder()));
  QString list = gsettings({"get", mediaKeys, "custom-keybindings"});
  EXPECT_TRUE(list.startsWith("['" + customFolder + "custom0/'")) << list.toStdString();
  EXPECT_TRUE(list.contains("pictrove-captureArea/")) << list.toStdString();
  EXPECT_TRUE(list.contains("pictrove-captureArea.2/")) << list.toStdString();
  EXPECT_EQ(gsettings({"get", customEntry + customFolder + "custom0/", "binding"}), "'<Super>t'");
  EXPECT_EQ(gsettings({"get", customEntry + customFolder + "custom0/", "command"}), "'true'");
  EXPECT_EQ(gsettings({"get", customEntry + customFolder + "pictrove-captureArea/", "binding"}), "'<Super>a'");
  EXPECT_EQ(gsettings({"get", customEntry + customFolder + "pictrove-captureArea/", "command"}), "'false'");

  cover("#2a7fd4");
  fs::path shot = fullScreenShortcutShot("srgb(42,127,212)");
  ASSERT_FALSE(shot.empty());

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
  fs::path file = allowedAgentFile({"shot", "--screen", "1", "--no-redact", "--json"});
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(sizeOf(file), "1280x720");
  EXPECT_EQ(pixel(file, 640, 360), "srgb(200,60,40)");
}

// ffprobe's values of `file`, "|" between them.
std::string probe(const fs::path& file, const QString& entries, const QString& streams = "v") {
  return run("ffprobe", {"-v", "error", "-select_streams", streams, "-show_entries", entries, "-of", "compact=p=0:nk=1",
                         QString::fromStdString(file.string())})
      .output.trimmed()
      .toStdString();
}

// The three channels of ImageMagick's "srgb(42,127,212)".
std::vector<int> channels(const std::string& srgb) {
  std::vector<int> out;
  std::smatch m;
  if (std::regex_match(srgb, m, std::regex(R"(srgb\((\d+),(\d+),(\d+)\))")))
    for (int i = 1; i <= 3; ++i) out.push_back(std::stoi(m[i]));
  return out;
}

// Agent clips of the screen through the ScreenCast portal and PipeWire. The
// desktop shows no chooser for the restore token it gave out (the session's
// seeded one, kept in the settings as the desktop would have handed it over);
// the token it hands back is kept there, and spares the chooser for the
// second clip too. A chooser nobody answers would leave the clip without
// pictures and the helper without an answer.
TEST_F(GnomeOnWayland, AgentClipsRecordTheScreenThroughTheScreenCastPortalAndAskOnce) {
  ASSERT_NO_FATAL_FAILURE(launchWithScreenCastToken());
  const std::string first = outputs()[0].toStdString();
  cover("#2a7fd4");
  for (int clip = 1; clip <= 2; ++clip) {
    SCOPED_TRACE(clip);
    // Recordings are always asked for.
    fs::path file = allowedAgentFile({"record", "3", "--json"});
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(probe(file, "stream=codec_name,width,height"), "h264|1280|720");
    EXPECT_NEAR(std::atof(probe(file, "format=duration", "v").c_str()), 3.0, 0.5);
    fs::path frame = home / ("clip" + std::to_string(clip) + ".png");
    ASSERT_EQ(run("ffmpeg", {"-v", "error", "-ss", "1.5", "-i", QString::fromStdString(file.string()), "-frames:v",
                             "1", QString::fromStdString(frame.string())})
                  .exitCode,
              0);
    // The window's colour, give or take what H.264 and its 4:2:0 make of it,
    // away from the middle where the pointer may be drawn.
    for (QPoint at : {QPoint(100, 100), QPoint(1180, 620), QPoint(300, 600)}) {
      std::vector<int> seen = channels(pixel(frame, at.x(), at.y()));
      ASSERT_EQ(seen.size(), 3u) << pixel(frame, at.x(), at.y());
      EXPECT_NEAR(seen[0], 42, 6);
      EXPECT_NEAR(seen[1], 127, 6);
      EXPECT_NEAR(seen[2], 212, 6);
    }
    // The token the desktop handed back is kept for that output, and the
    // desktop knows it.
    Json settings = Json::parse(std::ifstream(config / "defaults.json"), nullptr, false);
    ASSERT_TRUE(settings.is_object() && settings.contains("screenCastRestoreToken")) << settings.dump();
    Json kept = settings["screenCastRestoreToken"];
    ASSERT_TRUE(kept.is_object() && kept.contains(first) && kept[first].is_string()) << kept.dump();
    ToolRun known = run("gdbus", permissionStore + QStringList{"org.freedesktop.impl.portal.PermissionStore.Lookup",
                                                               "screencast",
                                                               QString::fromStdString(kept[first].get<std::string>())});
    EXPECT_EQ(known.exitCode, 0) << kept.dump() << ": " << known.errors.toStdString();
  }
}

// The desktop's stream going while a clip runs (a display unplugged, the
// share ended from the desktop; here its PipeWire node destroyed) ends the
// recording, and what was recorded is saved.
TEST_F(GnomeOnWayland, TheDesktopsStreamGoingEndsTheClipAndSavesWhatWasRecorded) {
  ASSERT_NO_FATAL_FAILURE(launchWithScreenCastToken());
  cover("#2a7fd4");
  std::unique_ptr<QProcess> tool = startAllowed({"record", "20", "--json"});
  ASSERT_TRUE(tool);
  std::optional<int> shared;
  ASSERT_TRUE(waitFor([&] { return (shared = linkedScreenStream()).has_value(); }, 15000ms))
      << "Pictrove's stream wasn't linked to the desktop's: " << errors();
  std::this_thread::sleep_for(2s);
  ToolRun destroyed = run("pw-cli", {"destroy", QString::number(*shared)});
  ASSERT_EQ(destroyed.exitCode, 0) << destroyed.errors.toStdString();
  AgentAnswer answer = answerOf(*tool);
  ASSERT_TRUE(answer.answered) << errors();
  ASSERT_EQ(answer.exitCode, 0) << answer.out << answer.err;
  auto result = json::parse(answer.out);
  ASSERT_TRUE(result && result->is_object()) << answer.out;
  EXPECT_EQ((*result)["note"], "Stopped early in Pictrove.");
  fs::path file = (*result)["file"].get<std::string>();
  EXPECT_EQ(probe(file, "stream=codec_name,width,height"), "h264|1280|720");
  double seconds = std::atof(probe(file, "format=duration", "v").c_str());
  EXPECT_GT(seconds, 1.5);
  EXPECT_LT(seconds, 10.0);
}

// A fresh start as a person meets it: Return on the welcome adds the capture
// shortcuts to GNOME's own and asks the desktop, whose dialog is answered
// Allow; back on the welcome, now all set, Return finishes it, and GNOME's
// binding of the full-screen shortcut writes a PNG of the screen.
TEST_F(GnomeOnWayland, AFreshStartAddsTheShortcutsAndTheDesktopAsksOnce) {
  AccessDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(startFreshAndAsk("#2a7fd4", "srgb(42,127,212)", dialogs));
  const QString ours = customEntry + customFolder + "pictrove-captureFullScreen/";
  // The bindings are written off the GUI thread, by gsettings.
  EXPECT_TRUE(waitFor([&] { return gsettings({"get", mediaKeys, "custom-keybindings"}).contains("pictrove-"); },
                      10000ms));
  EXPECT_EQ(gsettings({"get", ours, "command"}), QString("\"'%1' CaptureFullScreen\"").arg(forwarder()));
  ASSERT_TRUE(allowInTheDesktopsDialog()) << "the desktop remembers \"" << rememberedScreenshotAnswer() << "\"";
  // The welcome, now all set, is in front again: Return is its Done.
  ASSERT_TRUE(pressUntil({"Return"}, [&] { return onboarded(); })) << "the welcome didn't finish: " << errors();
  EXPECT_EQ(dialogs.shown(), 1);

  fullScreenShortcutShot("srgb(42,127,212)");
}

// Deny in the desktop's dialog is a refusal: the welcome turns to its denied
// state, whose one button (Return) has the desktop forget the "no" and ask
// again; Allow this time, and the guide is done.
TEST_F(GnomeOnWayland, ADenialIsUndoneByAskingAgain) {
  AccessDialogs dialogs;
  ASSERT_NO_FATAL_FAILURE(startFreshAndAsk("#c83c28", "srgb(200,60,40)", dialogs));
  ASSERT_TRUE(pressUntil({"Escape"}, [] { return rememberedScreenshotAnswer() == "no"; }));

  // Back on the guide, denied now: its default button asks again, the
  // desktop's "no" forgotten first.
  ASSERT_TRUE(pressUntil({"Return"}, [&] { return dialogs.shown() == 2; }, 10000ms))
      << "the desktop didn't ask again: " << errors();
  EXPECT_EQ(rememberedScreenshotAnswer(), "") << "the desktop asked with its no still kept";
  ASSERT_TRUE(allowInTheDesktopsDialog()) << "the desktop remembers \"" << rememberedScreenshotAnswer() << "\"";
  EXPECT_TRUE(pressUntil({"Return"}, [&] { return onboarded(); })) << "the guide didn't end all set: " << errors();
  EXPECT_TRUE(pngs(saveFolder).empty());
}

// An agent asking for a window by name hears why there is none to find.
TEST_F(GnomeOnWayland, AWindowByNameIsAnsweredWithWhyNot) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}, "agents.v1": {"enabled": true, "commandLine": true, "mcp": false}})");
  QProcess tool;
  tool.setProcessEnvironment(environment());
  tool.start(PICTROVE_CLI, {"shot", "--window", "Terminal", "--json"});
  ASSERT_TRUE(tool.waitForFinished(20000));
  EXPECT_EQ(tool.exitCode(), 2);
  const std::string said = (tool.readAllStandardOutput() + tool.readAllStandardError()).toStdString();
  EXPECT_NE(said.find("This desktop doesn't let Pictrove see other windows, so it can't capture one by name; ask for "
                      "an area or a display instead."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("No window matches"), std::string::npos);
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

// A new capture as a person at work meets it on GNOME, which places windows
// itself: the desktop's notification tells of it with its picture, the
// keyboard stays in the window the person works in, and no window of ours
// covers the middle of either display.
// GNOME shows no tray icons: a start, which puts up no window of its own,
// tells in the desktop's notification that Pictrove runs and where its menu is.
TEST_F(GnomeOnWayland, AStartWithoutATraySaysWherePictroveIs) {
  Notifications notices;
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}})");
  EXPECT_TRUE(waitFor([&] { return notices.seen().contains("open Pictrove again from your applications"); }, 15000ms))
      << "nothing said where Pictrove is: " << notices.seen().toStdString() << errors();
}

TEST_F(GnomeOnWayland, ANewCaptureLeavesTheFocusAndTheScreenToThePersonsWork) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"("}})");
  cover("#2a7fd4");
  ASSERT_TRUE(waitFor([&] { return coverFocused(); }, 10000ms)) << "the person's window never had the focus";
  Notifications notices;
  ToolRun r = intent("CaptureFullScreen");
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  ASSERT_FALSE(newCapture(saveFolder, 0).empty());
  ASSERT_TRUE(waitFor([&] { return notices.seen().contains("\"Screenshot\""); }, 10000ms))
      << "no notification told of it: " << notices.seen().toStdString() << errors();
  EXPECT_TRUE(notices.seen().contains("image-data")) << "without its picture";
  // Time for a window of ours to have shown and taken the focus.
  std::this_thread::sleep_for(2000ms);
  EXPECT_TRUE(coverFocused()) << "the capture took the keyboard";
  const fs::path seen = home / "seen.png";
  ASSERT_EQ(run("gnome-screenshot", {"-f", QString::fromStdString(seen.string())}).exitCode, 0);
  EXPECT_EQ(pixel(seen, 640, 360), "srgb(42,127,212)");
  EXPECT_EQ(pixel(seen, 1920, 360), "srgb(42,127,212)");
}

// An alert that comes while a capture's card is up (a save that fails) is
// the window in front with the keyboard: Return, its OK, closes it and the
// person's window shows again in the middle.
TEST_F(GnomeOnWayland, AnAlertWithACardUpIsInFront) {
  fs::create_directories(home);
  std::ofstream(home / "a-file") << "not a folder";
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" +
             (home / "a-file" / "Shots").string() + R"("}})");
  cover("#2a7fd4");
  Notifications notices;
  ToolRun r = intent("CaptureFullScreen");
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  ASSERT_TRUE(waitFor([&] { return notices.count() > 0; }, 15000ms)) << "no card: " << errors();
  ASSERT_NO_FATAL_FAILURE(waitForOurWindowOver("srgb(42,127,212)"));
  EXPECT_FALSE(coverFocused()) << "the alert doesn't have the keyboard";
  const fs::path seen = home / "seen.png";
  ASSERT_TRUE(pressUntil({"Return"}, [&] {
    return run("gnome-screenshot", {"-f", QString::fromStdString(seen.string())}).exitCode == 0 &&
           pixel(seen, 640, 360) == "srgb(42,127,212)" && pixel(seen, 1920, 360) == "srgb(42,127,212)";
  })) << "the alert didn't take Return";
}

// Another program's copy on the clipboard first, made with a key of its
// own, as a person copies before taking a shot: GNOME's binding of the
// full-screen shortcut still puts the shot there, though no window of ours
// was ever clicked or typed in.
TEST_F(GnomeOnWayland, ABoundKeysShotReplacesAnotherProgramsCopy) {
  // Bound by an earlier run: this one brings the binding up to date.
  const QString ours = customEntry + customFolder + "pictrove-captureFullScreen/";
  gsettings({"set", mediaKeys, "custom-keybindings", "['" + customFolder + "pictrove-captureFullScreen/']"});
  gsettings({"set", ours, "binding", "<Control><Alt>9"});
  launch();
  ASSERT_TRUE(waitFor([&] { return gsettings({"get", ours, "binding"}) == "'<Control><Shift>3'"; }, 10000ms));
  cover("#2a7fd4");
  ASSERT_TRUE(anotherProgramCopies("someone else's words")) << "wl-copy didn't set the clipboard";

  fs::path shot = fullScreenShortcutShot("srgb(42,127,212)");
  ASSERT_FALSE(shot.empty());
  fs::path pasted = home / "pasted.png";
  ToolRun types;
  ASSERT_TRUE(waitFor([&] {
    types = run("wl-paste", {"--list-types"});
    ToolRun r = run("wl-paste", {"--no-newline", "--type", "image/png"});
    if (r.exitCode != 0 || r.output.isEmpty()) return false;
    std::ofstream(pasted, std::ios::binary).write(r.output.constData(), r.output.size());
    return true;
  }, 10000ms)) << "the clipboard kept the other copy: " << types.output.toStdString();
  EXPECT_EQ(differingPixels(pasted, shot), 0);
}

// Started from the bundle with nothing installed, GNOME still finds
// Pictrove's entry for its windows' app id the way the shell looks it up,
// with its name and an icon the person's icon theme holds; the entry names
// the bundle.
TEST_F(GnomeOnWayland, TheBundleNobodyInstalledHasItsNameAndIconOnTheDesktop) {
  // The desktop's own data folder, where the shell looks for entries.
  const fs::path dataHome = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
  const fs::path entry = dataHome / "applications" / "dev.lumvik.pictrove.desktop";
  const fs::path icon = dataHome / "icons/hicolor/scalable/apps/dev.lumvik.pictrove.svg";
  fs::remove(entry);
  fs::remove(icon);
  auto lookup = [] {
    QProcess p;
    p.start(PICTROVE_APP_LOOKUP, {"dev.lumvik.pictrove.desktop"});
    p.waitForFinished(10000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).split('\n') : QStringList();
  };
  ASSERT_TRUE(lookup().isEmpty()) << "an entry is installed already: " << lookup().join(' ').toStdString();
  extraEnvironment["XDG_DATA_HOME"] = QString::fromStdString(dataHome.string());
  launch();
  QStringList found;
  ASSERT_TRUE(waitFor([&] { return (found = lookup()).size() >= 3; }, 10000ms)) << "GNOME finds no entry: " << errors();
  EXPECT_EQ(found[0], "Pictrove");
  EXPECT_EQ(found[1], "dev.lumvik.pictrove");
  EXPECT_EQ(found[2].toStdString(), entry.string());
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Exec=\"" + std::string(PICTROVE_APP) + "\" %F"), std::string::npos) << text;
  // The icon theme's place for a scalable application icon of that name.
  ASSERT_TRUE(fs::exists(icon));
  EXPECT_EQ(fs::file_size(icon), fs::file_size(fs::path(PICTROVE_APP).parent_path() / "Resources/Icons/dev.lumvik.pictrove.svg"));
  quit();
  fs::remove(entry);
  fs::remove(icon);
}

// Every shortcut Settings offers is bound in GNOME, the picker's and the
// ruler's too, whose launcher has no action: their bindings run the
// forwarder's --shortcut. What each copies reaches the clipboard over the
// copy before (another program's, then the picker's), though it came from a
// key and no window of ours was clicked before.
TEST_F(GnomeOnWayland, ThePickersAndTheRulersBoundKeysPutTheirTextsOnTheClipboard) {
  const QString picker = customEntry + customFolder + "pictrove-pickColor/";
  const QString ruler = customEntry + customFolder + "pictrove-pixelRuler/";
  gsettings({"set", mediaKeys, "custom-keybindings", "['" + customFolder + "pictrove-pickColor/']"});
  gsettings({"set", picker, "binding", "<Control><Alt>9"});
  gsettings({"set", picker, "command", "\"'/opt/Earlier Pictrove/Helpers/pictrove-intent' --shortcut pickColor\""});
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
             R"(", "measure": {"colorPicker": true, "pixelRuler": true}, )"
             R"("hotkeys": {"pickColor": "ctrl+shift+c", "pixelRuler": "ctrl+shift+m"}}})");
  ASSERT_TRUE(waitFor([&] {
    return gsettings({"get", picker, "binding"}) == "'<Control><Shift>c'" &&
           gsettings({"get", ruler, "binding"}) == "'<Control><Shift>m'";
  }, 10000ms)) << gsettings({"get", mediaKeys, "custom-keybindings"}).toStdString();
  EXPECT_EQ(gsettings({"get", picker, "command"}), QString("\"'%1' --shortcut pickColor\"").arg(forwarder()));
  EXPECT_EQ(gsettings({"get", ruler, "command"}), QString("\"'%1' --shortcut pixelRuler\"").arg(forwarder()));
  cover("#2a7fd4");
  // The media-keys daemon takes the bindings' keys once it reads the change.
  std::this_thread::sleep_for(1500ms);

  struct Case {
    const char* name;
    QString key;
    std::function<void()> finish;  // once the tool is up
    std::function<bool(const QString&)> copied;
  } cases[] = {
      {"picker", "Control_L+Shift_L+c", [&] { input.keys({"Return"}); },
       [](const QString& text) { return text.toUpper() == "#2A7FD4"; }},
      {"ruler", "Control_L+Shift_L+m",
       [&] {
         input.drag(outputs()[0], {100, 100}, {400, 300});
         input.keys({"Control_L+c"});
       },
       [](const QString& text) { return text.contains(QChar(0x00D7)) && text.contains('3'); }},
  };
  // Before the first: the second replaces the first's.
  ASSERT_TRUE(anotherProgramCopies("someone else's words")) << "wl-copy didn't set the clipboard";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input.keys({c.key});
    // The tool is up once the still is taken; nothing says so from outside.
    std::this_thread::sleep_for(2500ms);
    c.finish();
    QString pasted;
    EXPECT_TRUE(waitFor([&] { return c.copied(pasted = QString::fromUtf8(run("wl-paste", {"--no-newline"}).output)); },
                        10000ms))
        << "the clipboard holds " << pasted.toStdString() << "; " << errors();
  }
}

// The catalogue actions' own keys that Settings and the status window show
// are GNOME bindings too, running the forwarder's --action, whatever GNOME's
// list holds: here, with onboarding done, none of Pictrove's yet. Paste as
// Markdown puts the newest capture's link on the clipboard, Delete Last
// Capture takes the capture away, and the command palette's key is bound;
// the capture shortcuts the person never added stay out.
TEST_F(GnomeOnWayland, TheActionsOwnKeysAreBoundAndWork) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"(", "deleteLastCapture": true, "smartPaste": true}})");
  struct Bound {
    const char* id;
    const char* keys;
  };
  const Bound bound[] = {{"deleteLastCapture", "'<Control><Shift>BackSpace'"},
                         {"pasteAsMarkdown", "'<Alt><Super>v'"},
                         {"commandPalette", "'<Shift><Super>k'"}};
  for (const Bound& b : bound) {
    SCOPED_TRACE(b.id);
    const QString entry = customEntry + customFolder + "pictrove-action-" + b.id + "/";
    EXPECT_TRUE(waitFor([&] { return gsettings({"get", entry, "binding"}) == b.keys; }, 10000ms))
        << gsettings({"get", entry, "binding"}).toStdString() << "; "
        << gsettings({"get", mediaKeys, "custom-keybindings"}).toStdString();
    EXPECT_EQ(gsettings({"get", entry, "command"}), QString("\"'%1' --action %2\"").arg(forwarder(), b.id));
  }
  EXPECT_FALSE(gsettings({"get", mediaKeys, "custom-keybindings"}).contains("pictrove-captureFullScreen/"));
  cover("#2a7fd4");
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  const fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  // The media-keys daemon takes the bindings' keys once it reads the change,
  // and the capture is in History a moment after its file is.
  std::this_thread::sleep_for(1500ms);
  input.keys({"Alt_L+Super_L+v"});
  QString pasted;
  EXPECT_TRUE(waitFor([&] {
    pasted = QString::fromUtf8(run("wl-paste", {"--no-newline"}).output);
    return pasted.startsWith("![") && pasted.contains(QString::fromStdString(shot.filename().string()).replace(' ', "%20"));
  }, 10000ms)) << "the clipboard holds " << pasted.toStdString() << "; " << errors();
  input.keys({"Control_L+Shift_L+BackSpace"});
  EXPECT_TRUE(waitFor([&] { return !fs::exists(shot); }, 10000ms)) << "the capture is still there; " << errors();
}

// The desktop's portal going while GNOME asks whether Pictrove may take
// screenshots ends that screenshot; the next one goes to the portal the bus
// starts anew and is taken, instead of waiting behind the one that can
// never be answered.
TEST_F(GnomeOnWayland, AScreenshotAfterThePortalWentIsTaken) {
  forgetScreenshotAnswer();
  launch();
  cover("#2a7fd4");
  AccessDialogs dialogs;
  auto first = startIntent("CaptureFullScreen");
  ASSERT_TRUE(waitFor([&] { return dialogs.shown() == 1; }, 10000ms)) << "the desktop didn't ask; " << errors();
  // This desktop's own portal, by its id: the session is ours alone.
  const QString portal = QString::fromUtf8(run("pgrep", {"-f", "-x", "/usr/libexec/xdg-desktop-portal"}).output).trimmed();
  ASSERT_FALSE(portal.isEmpty() || portal.contains('\n')) << "portal processes: " << portal.toStdString();
  ASSERT_EQ(run("kill", {portal}).exitCode, 0);
  ASSERT_TRUE(waitFor([&] {
    return run("pgrep", {"-f", "-x", "/usr/libexec/xdg-desktop-portal"}).output.trimmed() != portal.toUtf8();
  }, 5000ms)) << "the portal didn't go";
  // The call that asked is answered once its screenshot has ended.
  EXPECT_TRUE(first->waitForFinished(25000)) << "the screenshot the portal never answered didn't end; " << errors();
  // The person's answer, as the new portal will read it.
  rememberScreenshotAnswer(true);
  EXPECT_TRUE(pngs(saveFolder).empty());
  ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty()) << "the screenshot after the portal went was never taken; " << errors();
  // Away from the middle, where GNOME's question that lost its portal may
  // still be up.
  for (QPoint at : {QPoint(2, 2), QPoint(1277, 717)})
    EXPECT_EQ(pixel(shot, at.x(), at.y()), "srgb(42,127,212)") << at.x() << "," << at.y();
}

// Where no tray holds the menu, SIGTERM with an editor holding unsaved marks
// asks once: Don't save ends the application, and so does a second SIGTERM
// left unanswered.
TEST_F(GnomeOnWayland, ATermWithUnsavedMarksAsksOnceAndEndsEitherWay) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "Don't save" : "a second SIGTERM");
    cover("#2a7fd4");
    launch();
    input.move(outputs()[0], {640, 360});
    const fs::path image = patternFile(QRect(0, 0, 480, 320), 0);
    QProcess opener;
    opener.setProcessEnvironment(environment());
    opener.start(QString::fromStdString(PICTROVE_APP), {QString::fromStdString(image.string())});
    ASSERT_TRUE(opener.waitForFinished(15000));
    ASSERT_NO_FATAL_FAILURE(waitForOurWindowOver("srgb(42,127,212)"));
    input.keys({"r"});
    input.drag(outputs()[0], {580, 330}, {700, 400});
    std::this_thread::sleep_for(500ms);
    ::kill(pid_t(app->processId()), SIGTERM);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(app->state(), QProcess::Running) << "ended without asking: " << errors();
    if (answered) input.keys({"Control_L+d"});
    else ::kill(pid_t(app->processId()), SIGTERM);
    EXPECT_TRUE(app->waitForFinished(int(apptest::scaled(5000ms).count()))) << "still running";
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(pngs(saveFolder).empty());
    quit();
  }
}

// The desktop's own backend killed the moment Pictrove asks the portal for
// a screenshot. The portal stays on the bus and keeps the request, which
// nobody answers (the backend the bus starts for it never does): that
// screenshot ends at once. The backend is back
// before anyone asks for it (one the next request had to start would take
// that request and never answer it), and the next screenshots are taken
// without a wait.
TEST_F(GnomeOnWayland, AScreenshotAfterThePortalsBackendDiedIsTaken) {
  launch();
  cover("#2a7fd4");
  const QStringList backend{"-f", "-x", "/usr/libexec/xdg-desktop-portal-gnome"};
  const QString before = QString::fromUtf8(run("pgrep", backend).output).trimmed();
  ASSERT_FALSE(before.isEmpty() || before.contains('\n')) << "backend processes: " << before.toStdString();
  QProcess handed;
  handed.start("dbus-monitor", {"--session", "type='method_call',interface='org.freedesktop.portal.Screenshot',"
                                             "member='Screenshot'"});
  ASSERT_TRUE(handed.waitForStarted());
  std::this_thread::sleep_for(500ms);
  QElapsedTimer asked;
  asked.start();
  auto first = startIntent("CaptureFullScreen");
  QByteArray seen;
  while (!seen.contains("member=Screenshot") && asked.elapsed() < 15000 && handed.waitForReadyRead(15000))
    seen += handed.readAllStandardOutput();
  ASSERT_TRUE(seen.contains("member=Screenshot")) << "the portal was asked for nothing; " << errors();
  ASSERT_EQ(::kill(before.toInt(), SIGKILL), 0);
  handed.kill();
  handed.waitForFinished();
  ASSERT_TRUE(first->waitForFinished(30000)) << "the screenshot nobody answers didn't end; " << errors();
  EXPECT_LT(asked.elapsed(), 8000) << "it ended only when its wait ran out";
  EXPECT_TRUE(pngs(saveFolder).empty());
  // Nobody has asked the portal for anything since.
  ToolRun back = run("gdbus", {"wait", "--session", "--timeout", "10", "org.freedesktop.impl.portal.desktop.gnome"},
                     15000);
  ASSERT_EQ(back.exitCode, 0) << "the backend didn't come back: " << back.errors.toStdString();
  std::this_thread::sleep_for(1000ms);
  for (std::size_t i = 0; i < 2; ++i) {
    QElapsedTimer taking;
    taking.start();
    ASSERT_EQ(intent("CaptureFullScreen").exitCode, 0);
    fs::path shot = newCapture(saveFolder, i);
    ASSERT_FALSE(shot.empty()) << "screenshot " << i + 1 << " after the backend died was never taken; " << errors();
    EXPECT_LT(taking.elapsed(), 8000) << "screenshot " << i + 1 << " waited";
    EXPECT_EQ(pixel(shot, 2, 2), "srgb(42,127,212)");
  }
}

// A screenshot asked just after the desktop's own backend was killed, while
// the one the bus starts anew is still starting: that one may take the
// request and never answer it. The request is asked once more of the
// backend now up, and the screenshot is taken. It used to end, after a wait,
// with only the alert that the portal didn't answer, and no file.
TEST_F(GnomeOnWayland, AScreenshotAskedJustAfterThePortalsBackendWasKilledIsTaken) {
  launch();
  cover("#2a7fd4");
  const QStringList backend{"-f", "-x", "/usr/libexec/xdg-desktop-portal-gnome"};
  std::size_t taken = 0;
  for (std::chrono::milliseconds after : {50ms, 450ms}) {
    SCOPED_TRACE(std::to_string(after.count()) + " ms after the kill");
    const QString before = QString::fromUtf8(run("pgrep", backend).output).trimmed();
    ASSERT_FALSE(before.isEmpty() || before.contains('\n')) << "backend processes: " << before.toStdString();
    ASSERT_EQ(::kill(before.toInt(), SIGKILL), 0);
    std::this_thread::sleep_for(after);
    ASSERT_EQ(intent("CaptureFullScreen", 30000).exitCode, 0);
    fs::path shot = newCapture(saveFolder, taken++);
    ASSERT_FALSE(shot.empty()) << "no screenshot; " << errors();
    EXPECT_EQ(pixel(shot, 2, 2), "srgb(42,127,212)");
    // The backend up again before the next round kills it.
    ASSERT_EQ(run("gdbus", {"wait", "--session", "--timeout", "10", "org.freedesktop.impl.portal.desktop.gnome"},
                  15000).exitCode, 0);
    std::this_thread::sleep_for(1s);
  }
}

}  // namespace
}  // namespace pictrove::waylandtest
