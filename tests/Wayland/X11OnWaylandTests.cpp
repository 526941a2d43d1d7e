// PICTROVE_BACKEND=x11 on a Wayland desktop (GNOME with XWayland,
// tests/Wayland/desktop-session -d gnome -x -a): the application runs on
// XWayland, says at start that it sees only X11 programs' windows, and a
// capture shows none of a native Wayland window. Labelled wayland.
#include "tests/Wayland/WaylandSession.h"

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

}  // namespace
}  // namespace pictrove::waylandtest
