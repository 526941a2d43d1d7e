/*
 * Checks the geometry of a beautified capture and the rules for when and how one is made. The
 * layout turns image size, capture scale and style into a canvas, an image rectangle, a corner and
 * a shadow, all compared exactly, so rounding counts. The rules pick a style for a new capture,
 * its file format and its name.
 */
#include <gtest/gtest.h>

#include "Core/Beautify/BeautifyLayout.h"
#include "Core/Beautify/BeautifyRules.h"

namespace pictrove {
namespace {

// Puts the two values that vary most first; the default corner and shadow let a case show when the
// layout changes them.
BeautifyStyle style(int padding, BeautifySize size, int corner = 12, int shadow = 24) {
  return BeautifyStyle(padding, BeautifyBackground::wallpaper(), corner, shadow, size);
}

TEST(BeautifyLayout, FitsTheCaptureIntoEachSize) {
  using S = BeautifySize;
  // On a 1600 × 900 canvas a padding of 400 comes out as a margin of 337, three eighths of 900
  // rounded down. That leaves 226 of height, so a 2:1 image becomes 452 × 226, centred at x =
  // (1600 − 452) / 2 = 574.
  struct Case {
    const char* what;
    Size image;
    double scale;
    BeautifyStyle style;
    Size canvas;
    Rect imageRect;
    double corner;
    double shadow;
    double outScale;
  };
  // A fixed width of 1280 with padding 32 leaves 1216, so a 2:1 image is 608 high and the canvas
  // 672. At original size the style is multiplied by the capture scale, at least 1: padding 64 at
  // scale 2 adds 128 on each side.
  const Case cases[] = {
      {"canvas, room to spare", {1000, 500}, 2, style(80, S::canvas(1600, 900)), {1600, 900}, {300, 200, 1000, 500}, 12, 24, 1},
      {"canvas, margin capped", {1000, 500}, 1, style(400, S::canvas(1600, 900)), {1600, 900}, {574, 337, 452, 226}, 12, 24, 1},
      {"tiny canvas", {3000, 3000}, 1, style(400, S::canvas(16, 16)), {16, 16}, {6, 6, 4, 4}, 2, 24, 1},
      {"width", {2000, 1000}, 2, style(32, S::fixedWidth(1280)), {1280, 672}, {32, 32, 1216, 608}, 12, 24, 1},
      {"width, never taller than 8192", {1000, 20000}, 1, style(32, S::fixedWidth(1280)), {1280, 8192}, {437, 32, 406, 8128}, 12, 24, 1},
      {"original at scale 2", {800, 600}, 2, style(64, S::original()), {1056, 856}, {128, 128, 800, 600}, 24, 48, 2},
      {"original below scale 1", {800, 600}, 0.5, style(64, S::original()), {928, 728}, {64, 64, 800, 600}, 12, 24, 1},
      {"original without padding", {800, 600}, 2, style(0, S::original()), {800, 600}, {0, 0, 800, 600}, 24, 0, 2},
      {"fixed size without padding keeps its shadow", {800, 600}, 2, style(0, S::canvas(800, 600)), {800, 600}, {0, 0, 800, 600}, 12, 24, 1},
      {"corner capped at half the shorter side", {100, 40}, 1, style(0, S::original(), 200), {100, 40}, {0, 0, 100, 40}, 20, 0, 1},
      {"empty image", {0, 0}, 1, style(0, S::original(), 0), {1, 1}, {0, 0, 1, 1}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    BeautifyLayout layout(c.image, c.scale, c.style);
    EXPECT_EQ(layout.canvas, c.canvas) << c.what;
    EXPECT_EQ(layout.imageRect, c.imageRect) << c.what;
    EXPECT_EQ(layout.cornerRadius, c.corner) << c.what;
    EXPECT_EQ(layout.shadowRadius, c.shadow) << c.what;
    EXPECT_EQ(layout.scale, c.outScale) << c.what;
  }
}

TEST(BeautifyRules, AutomaticStyle) {
  BeautifyPreferences on;
  on.enabled = on.autoApply = true;
  // No default preset is set, so the first one is used.
  EXPECT_EQ(BeautifyRules::automaticStyle(CaptureKind::screenshot, true, on), BeautifyPreset::builtIn()[0].style);

  // Each copy breaks just one condition, so each is shown to be needed by itself.
  auto enabledOff = on, autoOff = on, empty = on;
  enabledOff.enabled = false;
  autoOff.autoApply = false;
  empty.presets.clear();
  EXPECT_FALSE(BeautifyRules::automaticStyle(CaptureKind::recording, true, on));
  EXPECT_FALSE(BeautifyRules::automaticStyle(CaptureKind::screenshot, false, on));
  for (const auto& prefs : {enabledOff, autoOff, empty})
    EXPECT_FALSE(BeautifyRules::automaticStyle(CaptureKind::screenshot, true, prefs));
}

TEST(BeautifyRules, OutputFormatsAndNames) {
  // This preset has a transparent background, so it becomes PNG whatever is preferred, while the
  // opaque first one keeps the preferred format.
  const auto& readme = BeautifyPreset::builtIn()[2].style;
  const auto& meadow = BeautifyPreset::builtIn()[0].style;
  for (auto preferred : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic}) {
    EXPECT_EQ(BeautifyRules::outputFormat(readme, preferred), ImageFormat::png);
    EXPECT_EQ(BeautifyRules::outputFormat(meadow, preferred), preferred);
  }
  // JPEG has no alpha channel, so something opaque must lie behind the picture.
  EXPECT_TRUE(BeautifyRules::needsOpaqueFill(ImageFormat::jpeg));
  EXPECT_FALSE(BeautifyRules::needsOpaqueFill(ImageFormat::png));
  EXPECT_FALSE(BeautifyRules::needsOpaqueFill(ImageFormat::heic));
  EXPECT_EQ(BeautifyRules::beautifiedBaseName("Screenshot 2026-01-02 at 10.00.00"),
            "Screenshot 2026-01-02 at 10.00.00 beautified");
}

}  // namespace
}  // namespace pictrove
