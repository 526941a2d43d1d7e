// The editor of the built application on a real display: a capture opens in
// it, a rectangle drawn with the pointer lands in the saved file, and Escape
// closes an untouched editor. Labelled x11.
#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

struct WindowBox {
  QString id;
  QRect frame;
};

std::optional<WindowBox> visibleWindow(const QString& pattern) {
  ToolRun found = run("xdotool", {"search", "--onlyvisible", "--name", pattern});
  if (found.exitCode != 0) return std::nullopt;
  QString id = QString::fromUtf8(found.output.trimmed().split('\n').front());
  std::string info = run("xwininfo", {"-id", id}).output.toStdString();
  std::smatch m;
  auto field = [&](const char* name) {
    return std::regex_search(info, m, std::regex(std::string(name) + R"(:\s+(-?\d+))")) ? std::stoi(m[1]) : 0;
  };
  return WindowBox{id, QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                             field("Height"))};
}

TEST_F(AppOnX11, ACaptureIsAnnotatedAndSavedFromTheEditor) {
  launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "afterScreenshot": "openEditor",
                 "saveFolderPath": ")" + saveFolder.string() + R"("}})");
  QImage before = screen();
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+3");
  std::optional<WindowBox> editor;
  ASSERT_TRUE(waitFor([&] { return (editor = visibleWindow("^Screenshot ")).has_value(); })) << "no editor";
  std::this_thread::sleep_for(500ms);
  editor = visibleWindow("^Screenshot ");
  ASSERT_TRUE(editor);
  EXPECT_TRUE(pngs(saveFolder).empty());

  // A rectangle across the middle of the canvas, then undo and redo it.
  QPoint middle = editor->frame.center() + QPoint(0, 40);
  xdotool({"key", "r"});
  xdotool({"mousemove", QString::number(middle.x() - 150), QString::number(middle.y() - 60), "mousedown", "1",
           "mousemove", QString::number(middle.x()), QString::number(middle.y()), "mousemove",
           QString::number(middle.x() + 150), QString::number(middle.y() + 60), "mouseup", "1"});
  press("ctrl+z");
  press("ctrl+shift+z");
  press("ctrl+s");
  std::vector<fs::path> saved;
  ASSERT_TRUE(waitFor([&] { return !(saved = pngs(saveFolder)).empty(); })) << "nothing saved";
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Screenshot "); })) << "the editor stays after saving";

  QImage image = QImage(QString::fromStdString(saved.front().string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), before.size());
  // Only the rectangle's red outline differs from the screen as it was.
  int changed = 0, red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb a = image.pixel(x, y), b = before.pixel(x, y);
      if ((a & 0xFFFFFF) == (b & 0xFFFFFF)) continue;
      ++changed;
      if (qRed(a) > 200 && qGreen(a) < 120 && qBlue(a) < 120) ++red;
    }
  EXPECT_GT(red, 400);
  EXPECT_LT(changed, image.width() * image.height() / 20);
  std::vector<HistoryEntry> entries = history();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().path, saved.front().string());

  // An untouched editor closes on Escape without asking.
  press("ctrl+shift+3");
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Screenshot "); })) << "no editor";
  std::this_thread::sleep_for(500ms);
  press("Escape");
  EXPECT_TRUE(waitFor([] { return !visibleWindowNamed("^Screenshot "); })) << "Escape left the editor open";
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
}

}  // namespace
}  // namespace pictrove::x11test
