// Scrolling capture, Capture Text and the capture bar of the built
// application, driven with xdotool and checked against the pixels a test
// page shows, the clipboard as xclip reads it, and the saved settings.
// Labelled x11.
#include <sstream>

#include "tests/App/X11/AppSession.h"

namespace pictrove::x11test {
namespace {

// The scrolling controls' buttons, from the panel's right edge: a margin of
// 16, Done and Cancel 80 wide, Scroll for Me 120, 10 apart.
constexpr int doneFromRight = 16 + 40, cancelFromRight = 16 + 80 + 10 + 40,
              scrollForMeFromRight = 16 + 80 + 10 + 80 + 10 + 60;

class CaptureModesOnX11 : public AppOnX11 {
 protected:
  void TearDown() override {
    if (page_) {
      page_->terminate();
      page_->waitForFinished(3000);
    }
    AppOnX11::TearDown();
  }

  void launchWithModes(const std::string& modes) {
    launchWith(R"({"preferences.v1": {"hasCompletedOnboarding": true, "saveFolderPath": ")" + saveFolder.string() +
               R"(", "captureModes": )" + modes + "}}");
  }

  // Opens the test page; `viewport` is where its pixels show.
  void openPage(int width, int height) {
    fs::path file = home / "page.png";
    page_ = std::make_unique<QProcess>();
    page_->start(PICTROVE_SCROLL_PAGE, {QString::fromStdString(file.string()), QString::number(width),
                                        QString::number(height)});
    ASSERT_TRUE(page_->waitForReadyRead(10000)) << "the page never showed";
    std::istringstream line(page_->readLine().toStdString());
    int x = 0, y = 0, w = 0, h = 0;
    line >> x >> y >> w >> h;
    viewport = QRect(x, y, w, h);
    ASSERT_EQ(viewport.size(), QSize(width, height));
    page = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.height(), 3 * height);
  }

  void drag(const QRect& r) {
    xdotool({"mousemove", QString::number(r.x()), QString::number(r.y()), "mousedown", "1", "mousemove",
             QString::number(r.x() + r.width() / 2), QString::number(r.y() + r.height() / 2), "mousemove",
             QString::number(r.x() + r.width()), QString::number(r.y() + r.height()), "mouseup", "1"});
  }

  // Starts a scrolling capture of the page's viewport; the controls show.
  void startScrolling() {
    xdotool({"mousemove", "5", "5"});
    press("super+shift+s");
    pickerOpens();
    drag(viewport);
    ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove Scrolling Capture$"); })) << "no controls";
    std::this_thread::sleep_for(400ms);
  }

  QRect window(const QString& name) {
    QString id = QString::fromUtf8(
        run("xdotool", {"search", "--onlyvisible", "--name", name}).output.trimmed().split('\n').front());
    std::string shell = run("xdotool", {"getwindowgeometry", "--shell", id}).output.toStdString();
    std::smatch m;
    auto field = [&](const char* key) {
      return std::regex_search(shell, m, std::regex(std::string(key) + "=(-?\\d+)")) ? std::stoi(m[1]) : -1;
    };
    return QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT"));
  }

  void clickControl(int fromRight) {
    QRect panel = window("^Pictrove Scrolling Capture$");
    xdotool({"mousemove", QString::number(panel.right() + 1 - fromRight), QString::number(panel.center().y()),
             "click", "1"});
  }

  // The one new capture, waited for as long as a whole page takes.
  QImage newCapture(std::size_t before) {
    EXPECT_TRUE(waitFor([&] { return pngs(saveFolder).size() > before; }, 40s)) << "nothing saved";
    std::vector<fs::path> files = pngs(saveFolder);
    if (files.size() != before + 1) return {};
    fs::path newest = *std::max_element(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return QImage(QString::fromStdString(newest.string())).convertToFormat(QImage::Format_RGB32);
  }

  std::string clipboard() { return run("xclip", {"-o", "-selection", "clipboard"}, 5000).output.toStdString(); }

  QRect viewport;
  QImage page;
  std::unique_ptr<QProcess> page_;
};

TEST_F(CaptureModesOnX11, ScrollForMeStitchesExactlyThePageAndNothingOfOurs) {
  openPage(600, 400);
  launchWithModes(R"({"scrolling": true})");
  startScrolling();
  clickControl(scrollForMeFromRight);
  QImage saved = newCapture(0);
  EXPECT_TRUE(samePixels(saved, page)) << saved.width() << "×" << saved.height();
  EXPECT_TRUE(waitFor([this] { return history().size() == 1; }));
  EXPECT_FALSE(visibleWindowNamed("^Pictrove Scrolling Capture$"));
}

TEST_F(CaptureModesOnX11, EachEndingKeepsOrDropsWhatWasStitched) {
  openPage(500, 300);
  launchWithModes(R"({"scrolling": true})");

  SCOPED_TRACE("Done before scrolling: the first frame");
  startScrolling();
  press("Return");
  EXPECT_TRUE(samePixels(newCapture(0), page.copy(0, 0, 500, 300)));

  SCOPED_TRACE("Cancel: no file and no history entry");
  startScrolling();
  clickControl(cancelFromRight);
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Scrolling Capture$"); }));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(pngs(saveFolder).size(), 1u);
  EXPECT_EQ(history().size(), 1u);
  EXPECT_TRUE(pngs(heldFolder()).empty());

  SCOPED_TRACE("the pointer off the area: the page stays; Esc keeps what was stitched");
  startScrolling();
  clickControl(scrollForMeFromRight);
  std::this_thread::sleep_for(150ms);
  xdotool({"mousemove", "5", "5"});
  std::this_thread::sleep_for(800ms);
  QImage before = screen().copy(viewport);
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(samePixels(screen().copy(viewport), before)) << "the page moved with the pointer away";
  press("Escape");
  QImage kept = newCapture(1);
  ASSERT_GE(kept.height(), 300);
  EXPECT_TRUE(samePixels(kept, page.copy(0, 0, 500, kept.height())));
}

TEST_F(CaptureModesOnX11, CaptureTextPutsTheWordsOnTheClipboardAndAnEmptyAreaLeavesThem) {
  fs::path words = home / "words.png";
  ASSERT_EQ(run("convert", {"-size", "700x140", "xc:white", "-fill", "black", "-pointsize", "48", "-annotate",
                            "+20+90", "Pictrove reads words", QString::fromStdString(words.string())})
                .exitCode,
            0);
  QProcess viewer;
  viewer.start("display", {"-geometry", "+300+300", "-title", "Pictrove words", QString::fromStdString(words.string())});
  ASSERT_TRUE(waitFor([] { return visibleWindowNamed("^Pictrove words$"); }));
  std::this_thread::sleep_for(500ms);
  QRect shown = window("^Pictrove words$");
  launchWithModes(R"({"captureText": true})");

  press("super+shift+o");
  pickerOpens();
  drag(shown);
  EXPECT_TRUE(waitFor([this] { return clipboard() == "Pictrove reads words"; }, 20s)) << clipboard();

  // The window's white margin holds no words.
  press("super+shift+o");
  pickerOpens();
  drag(QRect(shown.x() + 100, shown.y() + 112, 300, 18));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(clipboard(), "Pictrove reads words");
  viewer.terminate();
  viewer.waitForFinished();
}

// History's and the capture bar's keys act at once, even while the area
// picker or the self-timer's badge holds the keyboard, which takes their keys
// from the global shortcuts.
TEST_F(CaptureModesOnX11, HistoryAndTheCaptureBarKeysActWhileAPickerOrTheTimerHoldsTheKeyboard) {
  struct Case {
    const char* name;
    const char* modes;
    const char* opening;   // the capture's key
    const char* holding;   // the window that then holds the keyboard
    const char* key;
    const char* opens;
  } cases[] = {
      {"History over the picker", "{}", "ctrl+shift+4", "^Pictrove Picker$", "super+shift+h", "^History$"},
      {"the bar over the picker", R"({"captureBar": true})", "ctrl+shift+4", "^Pictrove Picker$", "ctrl+shift+1",
       "^Capture bar$"},
      {"History over the timer", R"({"selfTimer": 10})", "ctrl+shift+3", "^Screenshot in$", "super+shift+h",
       "^History$"},
      // The bar switched off: its key opens Settings at the switch.
      {"Settings over the timer", R"({"selfTimer": 10})", "ctrl+shift+3", "^Screenshot in$", "ctrl+shift+1",
       "^Pictrove Settings$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launchWithModes(c.modes);
    xdotool({"mousemove", "900", "700"});
    press(c.opening);
    ASSERT_TRUE(waitFor([&] { return visibleWindowNamed(c.holding); })) << "nothing holds the keyboard";
    // Time for the grab to hold.
    std::this_thread::sleep_for(600ms);
    press(c.key);
    EXPECT_TRUE(waitFor([&] { return visibleWindowNamed(c.opens); }, 5000ms)) << "the key did nothing";
    quit();
  }
}

// Another capture's key pressed while the picker holds the keyboard starts
// nothing, and once the picker goes the short notice says it didn't start.
TEST_F(CaptureModesOnX11, ACaptureKeyOverThePickerIsSaidNotToHaveStarted) {
  launchWithModes("{}");
  xdotool({"mousemove", "900", "700"});
  press("ctrl+shift+4");
  ASSERT_TRUE(waitFor([&] { return visibleWindowNamed("^Pictrove Picker$"); })) << "nothing holds the keyboard";
  std::this_thread::sleep_for(600ms);
  press("ctrl+shift+3");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(visibleWindowNamed("^Pictrove Picker$"));
  press("Escape");
  EXPECT_TRUE(waitFor([&] {
    return visibleWindowNamed("^Capture Full Screen didn't start: it was pressed while a capture waited for you[.]$");
  }, 5000ms)) << "nothing said the key didn't start";
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(pngs(saveFolder).empty());
}

TEST_F(CaptureModesOnX11, TheCaptureBarRunsButtonsByDigitKeepsItsTimerAndCloses) {
  launchWithModes(R"({"captureBar": true})");
  // Up and taking keys: only then are keys pressed into it.
  auto barShows = [] { return waitFor([] { return focusedWindowName() == "Capture bar"; }); };
  auto barGone = [] { return waitFor([] { return !visibleWindowNamed("^Capture bar$"); }); };

  press("ctrl+shift+1");
  ASSERT_TRUE(barShows());
  press("9");
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(visibleWindowNamed("^Capture bar$")) << "9 of five buttons closed the bar";
  press("2");
  ASSERT_TRUE(barGone());
  pickerOpens();
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));

  // The timer, button 5, steps and is saved each time; the bar stays.
  press("ctrl+shift+1");
  ASSERT_TRUE(barShows());
  for (const char* seconds : {"3", "5", "10", "0"}) {
    press("5");
    std::regex wanted(std::string(R"("selfTimer":\s*)") + seconds + "\\b");
    EXPECT_TRUE(waitFor([&] { return std::regex_search(defaultsText(), wanted); })) << seconds;
  }
  EXPECT_TRUE(visibleWindowNamed("^Capture bar$"));
  // In a new bar, Left from the first button wraps to the timer; Tab from there to Area.
  press("Escape");
  ASSERT_TRUE(barGone());
  press("ctrl+shift+1");
  ASSERT_TRUE(barShows());
  press("Left");
  press("Return");
  EXPECT_TRUE(waitFor([&] { return std::regex_search(defaultsText(), std::regex(R"("selfTimer":\s*3\b)")); }));
  press("Tab");
  press("Return");
  ASSERT_TRUE(barGone());
  pickerOpens();
  press("Escape");
  ASSERT_TRUE(waitFor([] { return !visibleWindowNamed("^Pictrove Picker$"); }));

  SCOPED_TRACE("Escape, a click elsewhere and the shortcut close it");
  press("ctrl+shift+1");
  ASSERT_TRUE(barShows());
  press("Escape");
  EXPECT_TRUE(barGone());
  press("ctrl+shift+1");
  ASSERT_TRUE(barShows());
  xdotool({"mousemove", "900", "900", "click", "1"});
  EXPECT_TRUE(barGone());
  press("ctrl+shift+1");
  ASSERT_TRUE(barShows());
  press("ctrl+shift+1");
  EXPECT_TRUE(barGone());

  SCOPED_TRACE("the number row by place: 2 on a French keyboard is é");
  ASSERT_EQ(run("setxkbmap", {"fr"}).exitCode, 0);
  press("ctrl+shift+1");
  bool shown = barShows();
  if (shown) press("eacute");
  run("setxkbmap", {"us"});
  ASSERT_TRUE(shown);
  ASSERT_TRUE(barGone());
  pickerOpens();
  press("Escape");
}

}  // namespace
}  // namespace pictrove::x11test
