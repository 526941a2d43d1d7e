// Automatic beautify on the Beautify service, the desktop picture's decoding, and the
// measure menu's items.
#include <gtest/gtest.h>

#include "App/Beautify/BeautifyService.h"
#include "App/Beautify/BeautifyWallpaper.h"
#include "App/Measure/MeasureMenu.h"
#include "Core/Beautify/BeautifyLayout.h"
#include "tests/App/BeautifyServiceFixture.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// Sets both switches and clears the presets and default ID on each call, so a case gets just what
// its arguments say. With presets true there is one preset and still no default ID, so the tests
// that expect a change also rely on a preset being picked without a default.
void automaticStyle(BeautifyServiceFixture& f, BeautifyBackground background, bool enabled, bool autoApply,
                    bool presets) {
  f.change([&](CapturePreferences& p) {
    p.beautify.enabled = enabled;
    p.beautify.autoApply = autoApply;
    p.beautify.presets.clear();
    p.beautify.defaultPresetID.reset();
    if (presets) p.beautify.presets.push_back({Uuid::random(), "Test", BeautifyStyle(40, background, 8, 0, BeautifySize::original())});
  });
}

// The first row has everything on, and each later row turns off one condition, so a failing row
// names the condition that was ignored.
TEST(AutomaticBeautify, OnlyWithBeautifyAutoApplyAndAPresetTheCaptureChanges) {
  struct Case {
    const char* name;
    bool enabled, autoApply, presets, changes;
  };
  const Case cases[] = {
      {"all on", true, true, true, true},
      {"automatic apply off", true, false, true, false},
      {"beautify off", false, true, true, false},
      {"no presets", true, true, false, false},
  };
  // As a screen grab comes: RGB32 with its unused byte left 0.
  QImage capture(200, 100, QImage::Format_RGB32);
  // Adding x gives a ramp along each row: blue runs from 48 to 48 + 199 = 247. Beyond 208 columns
  // it would carry into green and break the colour arithmetic below.
  for (int y = 0; y < capture.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(capture.scanLine(y));
    for (int x = 0; x < capture.width(); ++x) row[x] = 0x00102030u + quint32(x);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeautifyServiceFixture f;
    automaticStyle(f, BeautifyBackground::solid(BeautifyColor::rgb(0x336699)), c.enabled, c.autoApply, c.presets);
    auto [image, scale] = f.beautify().beautifiedAutomatically(capture, 2);
    if (!c.changes) {
      EXPECT_EQ(image, capture);
      EXPECT_EQ(scale, 2);
      continue;
    }
    // Repeats the style that automaticStyle stores, so change the two together. Padding counts in
    // points: 40 at scale 2 is 80 pixels a side, giving 360 × 260 for the 200 × 100 capture.
    BeautifyLayout layout({200, 100}, 2, BeautifyStyle(40, BeautifyBackground::solid(BeautifyColor::rgb(0x336699)), 8, 0,
                                                       BeautifySize::original()));
    EXPECT_EQ(image.size(), QSize(int(layout.canvas.width), int(layout.canvas.height)));
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0x336699u);
    // The capture starts at (80, 80), so this is its pixel (100, 50), whose ramp value is 0x102030
    // + 100. Its alpha byte went in as 0; 255 here shows that the capture wasn't drawn as
    // see-through.
    QRgb inside = image.pixel(80 + 100, 80 + 50);
    EXPECT_EQ(qAlpha(inside), 255);
    EXPECT_EQ(inside & 0xFFFFFF, 0x102030u + 100);
  }
}

TEST(AutomaticBeautify, ATransparentCanvasIsFilledOnlyForJPEG) {
  for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic}) {
    BeautifyServiceFixture f;
    automaticStyle(f, BeautifyBackground::transparent(), true, true, true);
    f.change([&](CapturePreferences& p) { p.imageFormat = format; });
    auto [image, scale] = f.beautify().beautifiedAutomatically(patternImage(50, 50), 1);
    // The corner lies in the padding, outside the picture, so its alpha is the canvas's own. JPEG
    // has no alpha channel, which is why only that format gets an opaque fill.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), format == ImageFormat::jpeg ? 255 : 0) << int(format);
  }
}

TEST(AutomaticBeautify, SavedBeautifiedFilesAreNewAndRemembered) {
  BeautifyServiceFixture f;
  // With JPEG preferred, the two transparent saves below still become PNG, and only the opaque
  // white one becomes a .jpg.
  f.change([](CapturePreferences& p) { p.imageFormat = ImageFormat::jpeg; });
  QImage image = patternImage(80, 60);
  BeautifyStyle transparent(20, BeautifyBackground::transparent(), 0, 0, BeautifySize::original());
  BeautifyStyle white(20, BeautifyBackground::solid(BeautifyColor::rgb(0xFFFFFF)), 0, 0, BeautifySize::original());
  auto first = f.beautify().saveBeautified(image, 1, transparent, "shot");
  auto second = f.beautify().saveBeautified(image, 1, transparent, "shot");
  // The third save needs no number: the names already taken end in .png, so "shot beautified.jpg"
  // is still free.
  auto third = f.beautify().saveBeautified(image, 1, white, "shot");
  ASSERT_TRUE(std::holds_alternative<fs::path>(first));
  ASSERT_TRUE(std::holds_alternative<fs::path>(second));
  ASSERT_TRUE(std::holds_alternative<fs::path>(third));
  EXPECT_EQ(std::get<fs::path>(first).filename(), "shot beautified.png");
  EXPECT_EQ(std::get<fs::path>(second).filename(), "shot beautified 2.png");
  EXPECT_EQ(std::get<fs::path>(third).filename(), "shot beautified.jpg");
  EXPECT_EQ(f.history().entries.size(), 3u);
  EXPECT_EQ(f.history().entries.front().path, std::get<fs::path>(third).string());

  // A regular file stands where the save path needs a folder, so "a-file/inside" can't be created
  // and the save has to fail.
  std::ofstream(f.fakes.folder.path() / "a-file") << "no folder";
  f.change([&](CapturePreferences& p) { p.saveFolderPath = (f.fakes.folder.path() / "a-file" / "inside").string(); });
  auto failed = f.beautify().saveBeautified(image, 1, white, "shot");
  ASSERT_TRUE(std::holds_alternative<std::string>(failed));
  // rfind from position 0 tests for a prefix only; the rest of the message is left open.
  EXPECT_EQ(std::get<std::string>(failed).rfind("Couldn't save the file: ", 0), 0u) << std::get<std::string>(failed);
  EXPECT_EQ(f.history().entries.size(), 3u);
}

TEST(BeautifyWallpaper, PicturesAreScaledDownToTheLimitAndOtherFilesGiveNothing) {
  TemporaryFolder folder;
  auto file = [&](const char* name) { return QString::fromStdString((folder.path() / name).string()); };
  QImage(6000, 4000, QImage::Format_RGB32).save(file("large.png"));
  QImage(2560, 1440, QImage::Format_RGB32).save(file("small.png"));
  std::ofstream(folder.path() / "text.png") << "not a picture";
  std::optional<QImage> large = BeautifyWallpaper::read(file("large.png"));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->width(), 4096);
  // 4000 × 4096 / 6000 is about 2730.7, so the tolerance of 1 allows rounding either way.
  EXPECT_NEAR(large->height(), 2731, 1);
  ASSERT_TRUE(BeautifyWallpaper::read(file("small.png")));
  EXPECT_EQ(BeautifyWallpaper::read(file("small.png"))->size(), QSize(2560, 1440));
  EXPECT_FALSE(BeautifyWallpaper::read(file("text.png")));
  EXPECT_FALSE(BeautifyWallpaper::read(file("missing.png")));
}

TEST(MeasureMenu, EachToolShowsWhileItsSwitchAndActionAreOn) {
  CapturePreferences p;
  EXPECT_TRUE(MeasureMenu::items(p).empty());
  p.measure.pixelRuler = true;
  p.measure.colorPicker = true;
  std::vector<MeasureMenu::Item> both = MeasureMenu::items(p);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].title, "Pixel Ruler");
  EXPECT_EQ(both[0].action, HotkeyAction::pixelRuler);
  EXPECT_EQ(both[0].hotkey, p.hotkeys.at(HotkeyAction::pixelRuler));
  EXPECT_EQ(both[1].title, "Pick a Color");
  EXPECT_EQ(both[1].symbol, "eyedropper");
  // The two removals differ: without its hotkey the colour picker stays listed with an empty
  // shortcut, while the ruler disappears because its action is off, though its measure switch is
  // still on.
  p.hotkeys.erase(HotkeyAction::pickColor);
  p.actions.set(ActionID::pixelRuler, false);
  std::vector<MeasureMenu::Item> one = MeasureMenu::items(p);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].action, HotkeyAction::pickColor);
  EXPECT_FALSE(one[0].hotkey);
}

}  // namespace
}  // namespace pictrove
