// The pixel ruler and the colour picker of the built application over a
// real window, checked with xclip and ImageMagick. Labelled x11.
#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

QString clipboardText() {
  return QString::fromUtf8(run("xclip", {"-selection", "clipboard", "-o"}).output);
}

// xclip keeps serving the text in the background until another owner comes.
void setClipboardText(const QString& text) {
  // xclip reads its input up to the end, so the write channel must be closed before the wait, or
  // it would go on reading. The process started here then ends, while its background copy serves
  // the text.
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-i"});
  xclip.write(text.toUtf8());
  xclip.closeWriteChannel();
  ASSERT_TRUE(xclip.waitForFinished(5000));
  // Reads the text back, so that a test doesn't go on while the clipboard still has its former
  // content.
  ASSERT_TRUE(waitFor([&] { return clipboardText() == text; }));
}

class MeasureOnX11 : public AppOnX11 {
 protected:
  // Shows the rectangle and finds it on the screen before Pictrove starts, so the search sees the
  // plain window.
  void SetUp() override {
    AppOnX11::SetUp();
    // A window with one filled 200 × 120 rectangle on white.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Rows 90 to 209 and columns 100 to 299 make the 200 × 120 pixels that the tests expect.
    for (int y = 90; y < 210; ++y)
      for (int x = 100; x < 300; ++x) picture.setPixel(x, y, qRgb(200, 40, 90));
    QString file = QString::fromStdString((home / "rectangle.png").string());
    picture.save(file);
    viewer.start("display", {"-geometry", "+300+200", "-title", "Pictrove measure window", file});
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove measure window$"); }));
    std::this_thread::sleep_for(500ms);
    // Where the rectangle shows on the screen.
    QImage shown = screen();
    // Grows to the box around the pixels of that colour; the mask leaves the alpha byte out of the
    // comparison. A scaled or partly covered rectangle, or the same colour elsewhere on the
    // screen, gives another size and stops the test.
    QRect found;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if ((shown.pixel(x, y) & 0xFFFFFF) == (qRgb(200, 40, 90) & 0xFFFFFF)) found |= QRect(x, y, 1, 1);
    ASSERT_EQ(found.size(), QSize(200, 120)) << "the rectangle isn't on the screen whole";
    rectangle = found;
    // Both tools are switched on here. The ruler copies points, and the test expects the same
    // numbers as in screen pixels, so it counts on a scale of 1.
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "measure": {"pixelRuler": true, "colorPicker": true, "rulerCopyUnit": "points", "colorFormat": "hex"}}})");
  }

  void TearDown() override {
    AppOnX11::TearDown();
    viewer.terminate();
    viewer.waitForFinished();
  }

  void overlayOpens(const char* keys) {
    press(keys);
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Picker$"); })) << "no overlay after " << keys;
    std::this_thread::sleep_for(300ms);
    // A small move, so the tool follows the pointer whatever it saw at the start.
    QPoint c = rectangle.center();
    // The tests have already put the pointer on the centre, and moving it there again would be no
    // motion; one pixel aside and back is.
    xdotool({"mousemove", QString::number(c.x() + 1), QString::number(c.y())});
    xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
    std::this_thread::sleep_for(200ms);
  }

  void overlayCloses() {
    ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); })) << "the overlay stayed";
  }

  QProcess viewer;
  QRect rectangle;
};

TEST_F(MeasureOnX11, TheRulerCopiesTheRectanglesSizeAndEscapeCopiesNothing) {
  QPoint c = rectangle.center();
  xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
  // A known text, so that an overlay closed with Escape can be shown to have left the clipboard as
  // it was.
  setClipboardText("left alone");

  overlayOpens("super+shift+m");
  press("Escape");
  overlayCloses();
  // Leaves time for a late copy to show up before the clipboard is read.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(clipboardText(), "left alone");

  overlayOpens("super+shift+m");
  press("ctrl+c");
  overlayCloses();
  EXPECT_TRUE(waitFor([] { return clipboardText() == QString::fromUtf8("200 \u00D7 120"); })) << clipboardText().toStdString();
}

TEST_F(MeasureOnX11, ThePickerCopiesTheHexImportReadsAtThePointer) {
  QPoint c = rectangle.center();
  xdotool({"mousemove", QString::number(c.x()), QString::number(c.y())});
  // Reads the pixel before the overlay opens, so the expected colour comes from the bare screen.
  // With 8 bits a channel it prints as six hex digits: 200, 40, 90 gives #C8285A.
  ToolRun pixel = run("import", {"-window", "root", "-crop", QString("1x1+%1+%2").arg(c.x()).arg(c.y()), "-depth", "8",
                                 "txt:-"});
  std::smatch m;
  std::string text = pixel.output.toStdString();
  ASSERT_TRUE(std::regex_search(text, m, std::regex("#([0-9A-Fa-f]{6})"))) << text;
  // The picker's text is compared in capitals, whichever case import prints.
  QString expected = "#" + QString::fromStdString(m[1]).toUpper();
  setClipboardText("left alone");

  overlayOpens("super+shift+c");
  press("Escape");
  overlayCloses();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(clipboardText(), "left alone");

  overlayOpens("super+shift+c");
  press("Return");
  overlayCloses();
  EXPECT_TRUE(waitFor([&] { return clipboardText() == expected; })) << clipboardText().toStdString() << " against "
                                                                     << expected.toStdString();
}

}  // namespace
}  // namespace pictrove::x11test
