// Scrolling capture, Capture Text and Explain This Error on a model of fakes.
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
#include "App/Settings/WindowCoordinator.h"
#include "Platform/Fake/FakePointerInput.h"
#include "tests/App/AppTestSupport.h"

namespace pictrove {
namespace {

void hideToast() {
  if (QWidget* toast = AgentToast::current()) toast->hide();
}

std::vector<std::filesystem::path> saved(ModelFixture& f) { return ModelFixture::files(f.saveFolder()); }

// A white display with dark words drawn on it where a test asks.
QImage page(const QString& words) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(28);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(10, 20, 380, 120), Qt::AlignLeft | Qt::TextWordWrap, words);
  return image;
}

TEST(CaptureTextFlow, CopiesTheWordsOfTheAreaAsPlainText) {
  ModelFixture f;
  f.screen.displayImages[1] = page(QStringLiteral("Hello from Pictrove"));
  f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
  f.surfaces.area = Rect(0, 0, 400, 150);
  f.model().captureText();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.clipboard.copies > 0; }, 20000));
  EXPECT_EQ(f.clipboard.text, "Hello from Pictrove");
  EXPECT_EQ(AgentToast::currentMessage(), QStringLiteral("Copied \u201CHello from Pictrove\u201D"));
  EXPECT_FALSE(f.model().isPicking());
  // Frozen without the pointer, and nothing saved.
  EXPECT_EQ(f.surfaces.areaPicks, 1);
  EXPECT_TRUE(saved(f).empty());
  hideToast();
}

TEST(CaptureTextFlow, AnAreaWithoutWordsLeavesTheClipboardAlone) {
  ModelFixture f;
  f.screen.displayImages[1] = page(QString());
  f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
  f.surfaces.area = Rect(0, 0, 200, 100);
  f.model().captureText();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model().isPicking(); }, 20000));
  EXPECT_EQ(AgentToast::currentMessage(), QStringLiteral("No text found"));
  EXPECT_EQ(f.clipboard.copies, 0);
  hideToast();
}

TEST(CaptureTextFlow, StopsBeforeAnyPickerWhenOffCancelledOrFrozenInVain) {
  {
    SCOPED_TRACE("switched off: Settings on the Capture tab");
    ModelFixture f;
    f.model().captureText();
    EXPECT_EQ(f.surfaces.areaPicks, 0);
    EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::capture);
    ASSERT_NE(f.model().windows().settingsWindow(), nullptr);
    EXPECT_TRUE(f.model().windows().settingsWindow()->isVisible());
    f.model().windows().settingsWindow()->hide();
  }
  {
    SCOPED_TRACE("a display that can't be frozen");
    ModelFixture f;
    f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
    f.screen.failure = CaptureError::failed("The display went away.");
    f.model().captureText();
    EXPECT_EQ(f.surfaces.areaPicks, 0);
    ASSERT_EQ(f.alerts.shown.size(), 1u);
    EXPECT_FALSE(f.model().isPicking());
  }
  {
    SCOPED_TRACE("a cancelled pick");
    ModelFixture f;
    f.change([](CapturePreferences& p) { p.captureModes.captureText = true; });
    f.model().captureText();
    EXPECT_EQ(f.surfaces.areaPicks, 1);
    EXPECT_FALSE(f.model().isPicking());
    EXPECT_EQ(f.clipboard.copies, 0);
  }
}

TEST(ExplainErrorFlow, HandsTheTextOverOnlyWithTheSwitchAndAnEngine) {
  ModelFixture f;
  f.screen.displayImages[1] = page(QStringLiteral("Segmentation fault"));
  f.surfaces.area = Rect(0, 0, 400, 150);
  std::vector<std::string> handed;
  f.model().capture().explainErrorText = [&](const std::string& text) { handed.push_back(text); };

  // Settings opens (on the AI tab where this build has one) and nothing is picked.
  f.model().explainError();
  ASSERT_NE(f.model().windows().settingsWindow(), nullptr);
  EXPECT_TRUE(f.model().windows().settingsWindow()->isVisible());
  f.model().windows().settingsWindow()->hide();
  f.change([](CapturePreferences& p) { p.ai.explainErrors = true; });
  f.model().explainError();
  EXPECT_TRUE(f.model().windows().settingsWindow()->isVisible()) << "no engine chosen";
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  f.model().windows().settingsWindow()->hide();

  f.model().ai().sibraAI().setEngine(sibra::AIEngine::local());
  f.model().explainError();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, 20000));
  EXPECT_EQ(handed, std::vector<std::string>{"Segmentation fault"});
  EXPECT_FALSE(f.model().isPicking());

  // Unreadable or empty areas hand over an empty text.
  f.screen.displayImages[1] = page(QString());
  f.model().explainError();
  ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 2; }, 20000));
  EXPECT_EQ(handed.back(), "");
}

TEST(ExplainErrorFlow, WithoutTheWindowAnAreaWithoutAnErrorSaysSo) {
  ModelFixture f;
  f.screen.displayImages[1] = page(QString());
  f.surfaces.area = Rect(0, 0, 400, 150);
  f.change([](CapturePreferences& p) { p.ai.explainErrors = true; });
  f.model().ai().sibraAI().setEngine(sibra::AIEngine::local());
  f.model().explainError();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model().isPicking(); }, 20000));
  EXPECT_EQ(AgentToast::currentMessage(), QStringLiteral("No error text found in that area."));
  hideToast();
}

// A page three areas tall in a window of a display; the fake wheel moves it
// 60 pixels a notch, up to its end.
struct ScrollingPage {
  static constexpr int notch = 60;
  ModelFixture& f;
  QImage content{400, 1800, QImage::Format_RGB32};
  QRect window{100, 100, 400, 600};
  int offset = 0;
  FakePointerInput* pointer = nullptr;

  explicit ScrollingPage(ModelFixture& fixture) : f(fixture) {
    std::mt19937 random(7);
    for (int y = 0; y < content.height(); ++y)
      for (int x = 0; x < content.width(); ++x) content.setPixel(x, y, random() | 0xFF000000u);
    f.screen.displayList = {DisplayInfo{1, Rect(0, 0, 800, 1000), 1}};
    f.screen.pointer = {300, 600};  // over the page (global points, y up)
    paint();
    auto input = std::make_unique<FakePointerInput>();
    pointer = input.get();
    pointer->onScroll = [this](int notches) {
      offset = std::min(offset + notches * notch, content.height() - window.height());
      paint();
    };
    auto owned = std::make_shared<std::unique_ptr<FakePointerInput>>(std::move(input));
    f.model().capture().makePointerInput = [owned] { return std::move(*owned); };
    f.change([](CapturePreferences& p) { p.captureModes.scrolling = true; });
    f.surfaces.area = Rect(window.x(), window.y(), window.width(), window.height());
  }

  void paint() {
    QImage screen(800, 1000, QImage::Format_RGB32);
    screen.fill(QColor(90, 90, 90));
    QPainter(&screen).drawImage(window.topLeft(), content.copy(0, offset, window.width(), window.height()));
    f.screen.displayImages[1] = screen;
  }

  static ScrollControlPanel* panel() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<ScrollControlPanel*>(w); p != nullptr && p->isVisible()) return p;
    return nullptr;
  }
  static QPushButton* button(const QString& title) {
    for (QPushButton* b : panel()->findChildren<QPushButton*>())
      if (b->text() == title && b->isVisible()) return b;
    return nullptr;
  }
  bool ended() const { return !f.model().isPicking(); }
};

TEST(ScrollingCaptureFlow, ScrollForMeRunsToTheEndAndSavesTheWholePage) {
  ModelFixture f;
  ScrollingPage page(f);
  f.model().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  // The outline shows, outside the area.
  bool outlined = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = dynamic_cast<RecordingBorderWindow*>(w); b != nullptr && b->isVisible())
      outlined = b->geometry() == page.window.adjusted(-2, -2, 2, 2);
  EXPECT_TRUE(outlined);
  EXPECT_FALSE(ScrollingPage::panel()->geometry().intersects(page.window));
  ASSERT_NE(ScrollingPage::button("Scroll for Me"), nullptr);
  ScrollingPage::button("Scroll for Me")->click();
  EXPECT_NE(ScrollingPage::button("Stop Scrolling"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 20000));
  ASSERT_TRUE(ModelFixture::settleScreenshots());

  ASSERT_EQ(saved(f).size(), 1u);
  QImage result(QString::fromStdString(saved(f).front().string()));
  EXPECT_TRUE(samePixels(result.convertToFormat(QImage::Format_RGB32), page.content))
      << result.width() << "×" << result.height();
  EXPECT_EQ(AgentToast::currentMessage(), QStringLiteral("Reached the end of the page."));
  // One notch first, then the closest count to 240 pixels: four.
  ASSERT_GE(page.pointer->scrolls.size(), 2u);
  EXPECT_EQ(page.pointer->scrolls[0], 1);
  EXPECT_EQ(page.pointer->scrolls[1], 4);
  EXPECT_TRUE(page.pointer->warps.empty()) << "the pointer was already over the area";
  EXPECT_EQ(ScrollingPage::panel(), nullptr);
  ASSERT_EQ(f.model().history().entries.size(), 1u);
  hideToast();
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
    ModelFixture f;
    ScrollingPage page(f);
    f.model().captureScrolling();
    ASSERT_NE(ScrollingPage::panel(), nullptr);
    QTest::qWait(300);
    c.end();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
    ASSERT_TRUE(ModelFixture::settleScreenshots());
    if (c.keeps) {
      ASSERT_EQ(saved(f).size(), 1u);
      QImage result(QString::fromStdString(saved(f).front().string()));
      EXPECT_TRUE(samePixels(result.convertToFormat(QImage::Format_RGB32), page.content.copy(0, 0, 400, 600)));
    } else {
      EXPECT_TRUE(saved(f).empty());
      EXPECT_TRUE(f.model().history().entries.empty());
    }
  }
}

TEST(ScrollingCaptureFlow, WithThePointerOffTheAreaThePageStays) {
  ModelFixture f;
  ScrollingPage page(f);
  f.screen.pointer = {700, 50};
  f.model().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  ScrollingPage::button("Scroll for Me")->click();
  // The pointer is sent to the area's centre; the person moves it away again.
  ASSERT_EQ(page.pointer->warps.size(), 1u);
  EXPECT_EQ(page.pointer->warps.front(), (Point{300, 400}));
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
  ModelFixture f;
  ScrollingPage page(f);
  page.pointer->allowed = false;
  f.model().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  EXPECT_EQ(ScrollingPage::button("Scroll for Me"), nullptr);
  ScrollingPage::button("Cancel")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
}

TEST(ScrollingCaptureFlow, AGrabThatFailsMidwayShowsTheErrorAndSavesNothing) {
  ModelFixture f;
  ScrollingPage page(f);
  f.model().captureScrolling();
  ASSERT_NE(ScrollingPage::panel(), nullptr);
  f.screen.failure = CaptureError::failed("The display went away.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.ended(); }, 5000));
  EXPECT_EQ(f.alerts.shown.size(), 1u);
  EXPECT_TRUE(saved(f).empty());
}

TEST(ScrollingCaptureFlow, SwitchedOffOpensSettingsAndACancelledPickEndsQuietly) {
  ModelFixture f;
  f.model().captureScrolling();
  EXPECT_EQ(f.surfaces.areaPicks, 0);
  EXPECT_EQ(f.model().windows().settingsTab(), SettingsTab::capture);
  f.model().windows().settingsWindow()->hide();
  f.change([](CapturePreferences& p) { p.captureModes.scrolling = true; });
  f.model().captureScrolling();
  EXPECT_EQ(f.surfaces.areaPicks, 1);
  EXPECT_FALSE(f.model().isPicking());
  EXPECT_TRUE(f.surfaces.lastStills.size() == 1) << "no compositor: picked over a still";
}

}  // namespace
}  // namespace pictrove
