// PICTROVE_BACKEND=x11 on a Wayland desktop (GNOME with XWayland,
// tests/Wayland/desktop-session -d gnome -x -a): the application runs on
// XWayland, says at start that it sees only X11 programs' windows, and a
// capture shows none of a native Wayland window. Without the override it
// reads other programs' copies through XWayland's clipboard. Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

#include <QImage>

namespace pictrove::waylandtest {
namespace {

class X11OnWayland : public AppOnWayland {};

TEST_F(X11OnWayland, SaysWhatItCantSeeAndCapturesOnlyXWayland) {
  extraEnvironment["PICTROVE_BACKEND"] = "x11";
  launch();
  ASSERT_TRUE(waitFor([&] { return errors().find("it sees only the windows of programs that run on X11") != std::string::npos; }))
      << errors();
  // A native Wayland window over everything, which X11 can't see.
  cover("#2a7fd4");
  ToolRun r = intent("CaptureFullScreen");
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  fs::path shot = newCapture(saveFolder, 0);
  ASSERT_FALSE(shot.empty());
  EXPECT_NE(pixel(shot, 640, 360), "srgb(42,127,212)");
}

// The override's value is checked before anything starts.
TEST_F(X11OnWayland, AnUnknownBackendIsRefused) {
  QProcess app;
  QProcessEnvironment env = environment();
  env.insert("PICTROVE_BACKEND", "mir");
  app.setProcessEnvironment(env);
  app.start(QString::fromStdString(PICTROVE_APP), {});
  ASSERT_TRUE(app.waitForFinished(10000));
  EXPECT_EQ(app.exitCode(), 2);
  EXPECT_EQ(app.readAllStandardError().trimmed().toStdString(), "PICTROVE_BACKEND takes x11 or wayland, not \"mir\".");
}

// GNOME tells only the program with the keyboard of a new selection, and
// offers no data-control: another program's image, copied while no window
// of ours has the keyboard, is read from XWayland's clipboard, which Mutter
// fills from the Wayland one, off the GUI thread. Edit Image from Clipboard,
// run by the command a person binds, opens it over the person's window.
TEST_F(X11OnWayland, ANativeInstanceReadsAnotherProgramsImageThroughXWayland) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no XWayland";
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "showQuickAccess": false, "saveFolderPath": ")" +
             saveFolder.string() + R"(", "actions": {"hotkeys": {"editClipboardImage": "ctrl+option+v"}}}})");
  cover("#2a7fd4");
  QImage picture(1000, 600, QImage::Format_RGB32);
  picture.fill(QColor("#ff0000"));
  const QString file = QString::fromStdString((home / "copied.png").string());
  ASSERT_TRUE(picture.save(file));
  // wl-copy takes the keyboard for a moment to set it; a busy desktop may
  // not let it keep it the first time.
  bool copied = false;
  for (int attempt = 0; attempt < 3 && !copied; ++attempt) {
    auto copier = std::make_unique<QProcess>();
    copier->setStandardInputFile(file);
    copier->start("wl-copy", {"--foreground", "--type", "image/png"});
    ASSERT_TRUE(copier->waitForStarted());
    helpers.push_back(std::move(copier));
    copied = waitFor([] { return run("wl-paste", {"--list-types"}).output.contains("image/png"); }, 10000ms);
  }
  ASSERT_TRUE(copied) << "wl-copy didn't set the clipboard";
  ToolRun edit = bound({"--action", "editClipboardImage"});
  ASSERT_EQ(edit.exitCode, 0) << edit.errors.toStdString();
  // The copied red in an editor over the blue.
  const fs::path seen = home / "seen.png";
  std::string red;
  EXPECT_TRUE(waitFor(
      [&] {
        fs::remove(seen);
        if (run("gnome-screenshot", {"-f", QString::fromStdString(seen.string())}).exitCode != 0) return false;
        red = run("convert", {QString::fromStdString(seen.string()), "-alpha", "off", "-fuzz", "3%", "-fill", "white",
                              "-opaque", "#ff0000", "-fill", "black", "+opaque", "white", "-format", "%[fx:mean]",
                              "info:"})
                  .output.toStdString();
        return !red.empty() && std::stod(red) > 0.1;
      },
      20000ms))
      << "the share of red on the screen: " << red << "; " << errors();
}

}  // namespace
}  // namespace pictrove::waylandtest
