// Scrolling capture, Capture Text and Explain This Error on the capture
// service of fakes.
#include <gtest/gtest.h>

#include <random>

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "App/AI/AIController.h"
#include "App/Capture/CaptureService.h"
#include "App/Capture/ScrollControlPanel.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Recording/RecordingBorderWindow.h"
#include "Platform/Fake/FakePointerInput.h"
#include "tests/App/AppTestSupport.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

// Runs the capture service against a fake screen, fake pickers, a fake clipboard and fake alerts,
// and judges each flow by what is left behind: copied or handed-over text, saved files, history
// entries, toasts, alerts or opened settings tabs. The text tests put a drawn image on display 1,
// set the area the picker will answer with, start the capture and then wait on the Qt event loop.
// The scrolling tests go through ScrollingPage, which joins the fake wheel to the fake screen, so
// that a scroll changes what later grabs see. Preferences, area and pointer have to be in place
// before the capture starts, since the flow may stop or choose its path at once.
void hideToast(CaptureServiceFixture& f) {
  if (QWidget* toast = f.toast.current()) toast->hide();
}

std::vector<std::filesystem::path> saved(CaptureServiceFixture& f) { return ModelFixture::files(f.fakes.saveFolder()); }

// A white display with dark words drawn on it where a test asks.
QImage page(const QString& words) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The size is set in pixels, not points, so the height of the letters doesn't depend on the
  // screen's DPI.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The words are laid out from y 20 to 140, so the 400 by 150 area picked by the tests holds them
  // whole.
  painter.drawText(QRect(10, 20, 380, 120), Qt::AlignLeft | Qt::TextWordWrap, words);
  return image;
}

TEST(CaptureTextFlow, CopiesTheWordsOfTheAreaAsPlainText) {
  CaptureServiceFixture f;
  f.fakes.screen.displayImages[1] = page(QStringLiteral("Hello from Pictrove"));
  f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
  f.fakes.surfaces.area = Rect(0, 0, 400, 150);
  f.capture().captureText();
  // The result comes in through the event loop, which qWaitFor keeps running for up to 20 seconds.
  // The ASSERT ends the test on a timeout, before the text is compared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.fakes.clipboard.copies > 0; }, 20000));
  EXPECT_EQ(f.fakes.clipboard.text, "Hello from Pictrove");
  EXPECT_EQ(f.toast.currentMessage(), QStringLiteral("Copied \u201CHello from Pictrove\u201D"));
  EXPECT_FALSE(f.isPicking());
  // Frozen without the pointer, and nothing saved.
  EXPECT_EQ(f.fakes.surfaces.areaPicks, 1);
  EXPECT_TRUE(saved(f).empty());
  hideToast(f);
}

TEST(CaptureTextFlow, AnAreaWithoutWordsLeavesTheClipboardAlone) {
  CaptureServiceFixture f;
  // A null string draws nothing, so the display stays plain white.
  f.fakes.screen.displayImages[1] = page(QString());
  f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
  f.fakes.surfaces.area = Rect(0, 0, 200, 100);
  f.capture().captureText();
  // No copy is expected here, so the end of the pick is the only thing to wait for; waiting for a
  // copy would run into the timeout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isPicking(); }, 20000));
  EXPECT_EQ(f.toast.currentMessage(), QStringLiteral("No text found"));
  EXPECT_EQ(f.fakes.clipboard.copies, 0);
  hideToast(f);
}

TEST(CaptureTextFlow, StopsBeforeAnyPickerWhenOffCancelledOrFrozenInVain) {
  {
    SCOPED_TRACE("switched off: Settings on the Capture tab");
    // Each block has a fixture of its own, so pick counts, alerts and settings tabs start from
    // nothing.
    CaptureServiceFixture f;
    f.capture().captureText();
    EXPECT_EQ(f.fakes.surfaces.areaPicks, 0);
    EXPECT_EQ(f.settingsShown, std::vector<SettingsTab>{SettingsTab::capture});
  }
  {
    SCOPED_TRACE("a display that can't be frozen");
    CaptureServiceFixture f;
    f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
    // Set before the call, so that freezing the display fails and the flow ends with an alert,
    // ahead of the picker.
    f.fakes.screen.failure = CaptureError::failed("The display went away.");
    f.capture().captureText();
    EXPECT_EQ(f.fakes.surfaces.areaPicks, 0);
    ASSERT_EQ(f.fakes.alerts.shown.size(), 1u);
    EXPECT_FALSE(f.isPicking());
  }
  {
    SCOPED_TRACE("a cancelled pick");
    CaptureServiceFixture f;
    f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
    // No area was set on the fake surfaces, which plays the cancelled pick: the picker is counted
    // once, yet nothing is copied.
    f.capture().captureText();
    EXPECT_EQ(f.fakes.surfaces.areaPicks, 1);
    EXPECT_FALSE(f.isPicking());
    EXPECT_EQ(f.fakes.clipboard.copies, 0);
  }
}

TEST(ExplainErrorFlow, HandsTheTextOverOnlyWithTheSwitchAndAnEngine) {
  CaptureServiceFixture f;
  f.fakes.screen.displayImages[1] = page(QStringLiteral("Segmentation fault"));
  f.fakes.surfaces.area = Rect(0, 0, 400, 150);
  std::vector<std::string> handed;
  // Handed texts are collected in order, so the second run below can be told from the first by the
  // size of the list.
  f.capture().explainErrorText = [&](const std::string& text) { handed.push_back(text); };

  // Settings opens on the AI tab and nothing is picked.
  f.capture().explainError();
  EXPECT_EQ(f.settingsShown, std::vector<SettingsTab>{SettingsTab::ai});
  f.change([](CapturePreferences& p) { p.ai.explainErrors = true; });
  f.capture().explainError();
  // settingsShown keeps adding up: the first entry comes from the switch being off, the second
  // from the switch being on without an engine.
  EXPECT_EQ(f.settingsShown, (std::vector<SettingsTab>{SettingsTab::ai, SettingsTab::ai})) << "no engine chosen";
  EXPECT_EQ(f.fakes.surfaces.areaPicks, 0);

  f.ai().sibraAI().setEngine(sibra::AIEngine::local());
  f.capture().explainError();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, 20000));
  EXPECT_EQ(handed, std::vector<std::string>{"Segmentation fault"});
  EXPECT_FALSE(f.isPicking());

  // Unreadable or empty areas hand over an empty text.
  f.fakes.screen.displayImages[1] = page(QString());
  // The same fixture runs a second time, which also shows that the first run left the service
  // ready for another pick.
  f.capture().explainError();
  ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 2; }, 20000));
  EXPECT_EQ(handed.back(), "");
}

TEST(ExplainErrorFlow, WithoutTheWindowAnAreaWithoutAnErrorSaysSo) {
  CaptureServiceFixture f;
  f.fakes.screen.displayImages[1] = page(QString());
  f.fakes.surfaces.area = Rect(0, 0, 400, 150);
  f.change([](CapturePreferences& p) { p.ai.explainErrors = true; });
  f.ai().sibraAI().setEngine(sibra::AIEngine::local());
  // explainErrorText isn't set in this test, so the outcome has to reach the user as a toast.
  f.capture().explainError();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isPicking(); }, 20000));
  EXPECT_EQ(f.toast.currentMessage(), QStringLiteral("No error text found in that area."));
  hideToast(f);
}

// A page three areas tall in a window of a display; the fake wheel moves it
// 60 pixels a notch, up to its end.
struct ScrollingPage {
  static constexpr int notch = 60;
  // Held by reference, so the fixture must be declared before the page and outlive it.
  CaptureServiceFixture& f;
  // 1800 rows against a window of 600, so the offset can run from 0 to 1200.
  QImage content{400, 1800, QImage::Format_RGB32};
  QRect window{100, 100, 400, 600};
  int offset = 0;
  // Not owned: the constructor gives the input away and keeps this address to set it up and read
  // its records. It is valid only as long as the new owner keeps the input.
  FakePointerInput* pointer = nullptr;

  explicit ScrollingPage(CaptureServiceFixture& fixture) : f(fixture) {
    // The fixed seed gives the same noise on every run. Noise makes the rows differ from each
    // other, so the overlap of two frames fits at one offset only, where a plain page would fit at
    // many.
    std::mt19937 random(7);
    for (int y = 0; y < content.height(); ++y)
      for (int x = 0; x < content.width(); ++x) content.setPixel(x, y, random() | 0xFF000000u);
    f.fakes.screen.displayList = {DisplayInfo{1, Rect(0, 0, 800, 1000), 1}};
    // On a display 1000 points tall, y 600 counted upwards is 400 from the top. With x 300 that is
    // the centre of the window, which spans 100 to 500 across and 100 to 700 down.
    f.fakes.screen.pointer = {300, 600};  // over the page (global points, y up)
    paint();
    auto input = std::make_unique<FakePointerInput>();
    pointer = input.get();
    // From 0, one notch leads to 60 and four more to 300; near the end, 1180 plus 240 is cut to
    // 1200, and further notches change nothing. The lambda holds this, so the page must stay where
    // it was built.
    pointer->onScroll = [this](int notches) {
      offset = std::min(offset + notches * notch, content.height() - window.height());
      paint();
    };
    // A lambda that owns a unique_ptr can't be copied, as a std::function needs its target to be;
    // the shared_ptr around it makes that possible. The first call moves the input out, and a
    // later call would return null.
    auto owned = std::make_shared<std::unique_ptr<FakePointerInput>>(std::move(input));
    f.capture().makePointerInput = [owned] { return std::move(*owned); };
    f.change([](CapturePreferences& p) { p.captureModes.scrolling = true; });
    f.fakes.surfaces.area = Rect(window.x(), window.y(), window.width(), window.height());
  }

  // Has to run after each change of offset, because the fake screen holds a finished picture and
  // not a view of the page.
  void paint() {
    QImage screen(800, 1000, QImage::Format_RGB32);
    screen.fill(QColor(90, 90, 90));
    // The painter is a temporary that ends with this statement, so drawing is complete before the
    // image is stored.
    QPainter(&screen).drawImage(window.topLeft(), content.copy(0, offset, window.width(), window.height()));
    f.fakes.screen.displayImages[1] = screen;
  }

  // Hidden panels are passed over, so null means that no panel is on screen even if a closed one
  // still exists.
  static ScrollControlPanel* panel() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<ScrollControlPanel*>(w); p != nullptr && p->isVisible()) return p;
    return nullptr;
  }
  // Needs a visible panel, since panel() is used without a check; the tests assert it first.
  // Hidden buttons count as absent, and the title must match exactly.
  static QPushButton* button(const QString& title) {
    for (QPushButton* b : panel()->findChildren<QPushButton*>())
      if (b->text() == title && b->isVisible()) return b;
    return nullptr;
  }
  bool ended() const { return !f.isPicking(); }
};

TEST(ScrollingCaptureFlow, ScrollForMeRunsToTheEndAndSavesTheWholePage) {
  CaptureServiceFixture f;
  ScrollingPage page(f);
  f.capture().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  // The outline shows, outside the area.
  bool outlined = false;
  // For the area at 100, 100 of 400 by 600, the border window must lie at 98, 98 and measure 404
  // by 604, which leaves its 2 pixel edge outside the area.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = dynamic_cast<RecordingBorderWindow*>(w); b != nullptr && b->isVisible())
      outlined = b->geometry() == page.window.adjusted(-2, -2, 2, 2);
  EXPECT_TRUE(outlined);
  EXPECT_FALSE(ScrollingPage::panel()->geometry().intersects(page.window));
  ASSERT_NE(ScrollingPage::button("Scroll for Me"), nullptr);
  ScrollingPage::button("Scroll for Me")->click();
  EXPECT_NE(ScrollingPage::button("Stop Scrolling"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 20000));
  // The end of the pick doesn't mean the file is written, so the saving work is waited for before
  // the folder is read.
  ASSERT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(saved(f).size(), 1u);
  QImage result(QString::fromStdString(saved(f).front().string()));
  // The loaded file may use another pixel format, so it is converted before the comparison. All
  // 1800 rows must match, so a repeated or missing row at a seam fails.
  EXPECT_TRUE(samePixels(result.convertToFormat(QImage::Format_RGB32), page.content))
      << result.width() << "×" << result.height();
  EXPECT_EQ(f.toast.currentMessage(), QStringLiteral("Reached the end of the page."));
  // One notch first, then the closest count to 240 pixels: four.
  ASSERT_GE(page.pointer->scrolls.size(), 2u);
  EXPECT_EQ(page.pointer->scrolls[0], 1);
  EXPECT_EQ(page.pointer->scrolls[1], 4);
  EXPECT_TRUE(page.pointer->warps.empty()) << "the pointer was already over the area";
  EXPECT_EQ(ScrollingPage::panel(), nullptr);
  ASSERT_EQ(f.history().entries.size(), 1u);
  hideToast(f);
}

TEST(ScrollingCaptureFlow, EachEndingKeepsOrDropsWhatItShould) {
  struct Case {
    const char* name;
    std::function<void()> end;
    bool keeps;
  };
  const Case cases[] = {
      {"Done before any scroll", [] { ScrollingPage::button("Done")->click(); }, true},
      {"Escape", [] { QTest::keyClick(ScrollingPage::panel(), Qt::Key_Escape); }, true},
      {"Return", [] { QTest::keyClick(ScrollingPage::panel(), Qt::Key_Return); }, true},
      {"Cancel", [] { ScrollingPage::button("Cancel")->click(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureServiceFixture f;
    ScrollingPage page(f);
    f.capture().captureScrolling();
    ASSERT_NE(ScrollingPage::panel(), nullptr);
    // Lets the event loop run for a while, so the capture is under way when it is ended.
    QTest::qWait(300);
    c.end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
    ASSERT_TRUE(ModelFixture::settleScreenshots());
    if (c.keeps) {
      ASSERT_EQ(saved(f).size(), 1u);
      QImage result(QString::fromStdString(saved(f).front().string()));
      // Nothing was scrolled, so the result is the first 600 rows alone.
      EXPECT_TRUE(samePixels(result.convertToFormat(QImage::Format_RGB32), page.content.copy(0, 0, 400, 600)));
    } else {
      EXPECT_TRUE(saved(f).empty());
      EXPECT_TRUE(f.history().entries.empty());
    }
  }
}

TEST(ScrollingCaptureFlow, WithThePointerOffTheAreaThePageStays) {
  CaptureServiceFixture f;
  ScrollingPage page(f);
  // x 700 is right of the area's edge at 500, and y 50 counted upwards is 950 from the top, below
  // its edge at 700.
  f.fakes.screen.pointer = {700, 50};
  f.capture().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  ScrollingPage::button("Scroll for Me")->click();
  // The pointer is sent to the area's centre; the person moves it away again.
  ASSERT_EQ(page.pointer->warps.size(), 1u);
  // Warps count y from the top: 100 plus half of 600 is 400. The same spot is y 600 in the upward
  // coordinates of screen.pointer.
  EXPECT_EQ(page.pointer->warps.front(), (Point{300, 400}));
  // That nothing happens can only be shown by giving it time to happen.
  QTest::qWait(800);
  EXPECT_TRUE(page.pointer->scrolls.empty());
  EXPECT_EQ(page.offset, 0);
  // Still frames without a scroll don't end the capture as the page's end would.
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  ScrollingPage::button("Done")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
  ASSERT_TRUE(ModelFixture::settleScreenshots());
  EXPECT_EQ(saved(f).size(), 1u);
}

TEST(ScrollingCaptureFlow, WithoutEventPostingThereIsNoScrollForMe) {
  CaptureServiceFixture f;
  ScrollingPage page(f);
  // Set before the capture starts, while the input still waits to be handed over.
  page.pointer->allowed = false;
  f.capture().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  EXPECT_EQ(ScrollingPage::button("Scroll for Me"), nullptr);
  ScrollingPage::button("Cancel")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
}

TEST(ScrollingCaptureFlow, AGrabThatFailsMidwayShowsTheErrorAndSavesNothing) {
  CaptureServiceFixture f;
  ScrollingPage page(f);
  f.capture().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  // Set once the panel is up, so the start succeeds and a later grab is the one that fails.
  f.fakes.screen.failure = CaptureError::failed("The display went away.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
  EXPECT_EQ(f.fakes.alerts.shown.size(), 1u);
  EXPECT_TRUE(saved(f).empty());
}

TEST(ScrollingCaptureFlow, SwitchedOffOpensSettingsAndACancelledPickEndsQuietly) {
  CaptureServiceFixture f;
  f.capture().captureScrolling();
  EXPECT_EQ(f.fakes.surfaces.areaPicks, 0);
  EXPECT_EQ(f.settingsShown, std::vector<SettingsTab>{SettingsTab::capture});
  f.change([](CapturePreferences& p) { p.captureModes.scrolling = true; });
  // With the switch on the picker is reached, but no area is set, so the pick counts as cancelled.
  f.capture().captureScrolling();
  EXPECT_EQ(f.fakes.surfaces.areaPicks, 1);
  EXPECT_FALSE(f.isPicking());
  EXPECT_TRUE(f.fakes.surfaces.lastStills.size() == 1) << "no compositor: picked over a still";
}

}  // namespace
}  // namespace pictrove
