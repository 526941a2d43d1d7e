/*
 * Checks the geometry and file routing of a panel that grows out of a laptop's camera notch. A
 * screen description yields a notch rectangle, placement decides whether and where the panel may
 * appear, and the HUD layout sizes each panel shape around that notch. Dropped files are then sent
 * to annotation or compression by type, which relies on the extension and MIME tables tested at
 * the end. Screen coordinates here have y growing upwards, so the top of a screen is its maxY.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/QuickAccess/NotchDrop.h"
#include "Core/QuickAccess/NotchGeometry.h"
#include "Core/QuickAccess/NotchHUDLayout.h"
#include "Core/Base/UniformTypes.h"

namespace pictrove {
namespace {

// A built-in 1512 × 982 screen at scale 2 whose menu-bar areas leave a notch.
NotchScreen laptop(double scale = 2, double left = 661.5, double right = 662.25, double top = 32.1) {
  // The areas beside the notch are 661.5 and 662.25 wide, which leaves a gap from x 661.5 to
  // 849.75. These fractions are chosen so that rounding at each scale shows in the result.
  const Rect frame{0, 0, 1512, 982};
  return {1, frame, {0, 0, 1512, 982 - 33}, scale, top, Rect{0, 950, left, 32}, Rect{1512 - right, 950, right, 32},
          true};
}

TEST(NotchGeometry, FindsTheNotchOnWholePixels) {
  struct Case {
    const char* name;
    NotchScreen screen;
    std::optional<Rect> expected;
  };
  NotchScreen external = laptop();
  external.isBuiltIn = false;
  NotchScreen noInset = laptop();
  noInset.safeAreaTop = 0;
  NotchScreen noRightArea = laptop();
  noRightArea.auxiliaryTopRight.reset();
  NotchScreen leftOfPrimary = laptop(2, 661.5, 662.25);
  // Only the frame moves; the two side areas keep their old origins. The expected notch still
  // follows the frame, so it must be worked out from the widths of the areas, not their positions.
  leftOfPrimary.frame = {-1512, -300, 1512, 982};
  // Edges round outwards to device pixels. At scale 2 the right edge 849.75 becomes 850 and the
  // inset 32.1 becomes 32.5; at scale 3 the left edge 661.5 × 3 = 1984.5 drops to 1984 thirds. A
  // gap of exactly half the screen, 756 of 1512, is refused, while 755.5 still counts.
  const Case cases[] = {
      {"scale 2", laptop(), Rect{661.5, 949.5, 188.5, 32.5}},
      {"scale 1", laptop(1), Rect{661, 949, 189, 33}},
      {"scale 3", laptop(3), Rect{1984.0 / 3, 982 - 97.0 / 3, 850 - 1984.0 / 3, 97.0 / 3}},
      {"scale below 1 counts as 1", laptop(0.5), Rect{661, 949, 189, 33}},
      {"negative origin", leftOfPrimary, Rect{-1512 + 661.5, -300 + 982 - 32.5, 188.5, 32.5}},
      {"zero width", laptop(2, 756, 756), std::nullopt},
      {"half the screen", laptop(2, 378, 378), std::nullopt},
      {"just under half", laptop(2, 378.5, 378), Rect{378.5, 949.5, 755.5, 32.5}},
      {"no top inset", noInset, std::nullopt},
      {"a missing area", noRightArea, std::nullopt},
      {"an external display still has a notch rectangle", external, Rect{661.5, 949.5, 188.5, 32.5}},
  };
  for (const auto& c : cases) {
    auto notch = NotchGeometry::notchRect(c.screen);
    // Stops the test on a mismatch, so past the next line both optionals are known to hold a
    // rectangle.
    ASSERT_EQ(notch.has_value(), c.expected.has_value()) << c.name;
    if (!notch) continue;
    // Edges are compared with a tolerance for rounding because the thirds at scale 3 have no exact
    // binary value.
    EXPECT_DOUBLE_EQ(notch->minX(), c.expected->minX()) << c.name;
    EXPECT_DOUBLE_EQ(notch->maxX(), c.expected->maxX()) << c.name;
    EXPECT_DOUBLE_EQ(notch->minY(), c.expected->minY()) << c.name;
    // Measured against the screen itself, since a notch must touch the top edge whatever its
    // height.
    EXPECT_DOUBLE_EQ(notch->maxY(), c.screen.frame.maxY()) << c.name;
  }
  // Both conditions must hold on one screen: the external display has a notch rectangle but isn't
  // built in, and noInset is built in but has no notch.
  EXPECT_TRUE(NotchGeometry::hasNotchedBuiltInDisplay({external, laptop()}));
  EXPECT_FALSE(NotchGeometry::hasNotchedBuiltInDisplay({external, noInset}));
}

TEST(NotchGeometry, PlacesThePanelOnlyOnANotchedBuiltInDisplayWithItsMenuBar) {
  // Has a top inset of 40 and both side areas present but empty, so an inset alone must not pass
  // for a notch.
  NotchScreen external{2, {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415}, 1, 40, Rect{}, Rect{}, false};
  NotchScreen plain{3, {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1055}, 1, 0, {}, {}, true};
  NotchScreen autoHidden = laptop();
  // A visible frame equal to the full frame means that no strip is reserved for a menu bar.
  autoHidden.visibleFrame = autoHidden.frame;
  const Rect laptopMenuBar{0, 949, 1512, 33};
  const Rect externalMenuBar{1512, 1415, 2560, 25};
  struct Case {
    const char* name;
    std::vector<NotchScreen> screens;
    bool enabled;
    std::vector<Rect> menuBars;
    std::optional<std::uint32_t> expected;
  };
  // When menu-bar rectangles are given, one has to lie on the notched screen. When the list is
  // empty, the strip missing from the visible frame is the evidence instead: the laptop reserves
  // 33 points and is accepted, the auto-hidden one reserves none and is refused.
  const Case cases[] = {
      {"notched laptop", {external, laptop()}, true, {externalMenuBar, laptopMenuBar}, 1},
      {"switched off", {laptop()}, false, {laptopMenuBar}, std::nullopt},
      {"menu bar only on another screen", {external, laptop()}, true, {externalMenuBar}, std::nullopt},
      {"no menu-bar windows, visible frame reserves the top", {laptop()}, true, {}, 1},
      {"no menu-bar windows, nothing reserved", {autoHidden}, true, {}, std::nullopt},
      {"external display with a top inset", {external}, true, {externalMenuBar}, std::nullopt},
      {"built in without a notch", {plain}, true, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = NotchGeometry::placement(c.screens, c.enabled, c.menuBars);
    EXPECT_EQ(p ? std::optional(p->screen.id) : std::nullopt, c.expected) << c.name;
    if (p) {
      EXPECT_EQ(p->notch, *NotchGeometry::notchRect(p->screen)) << c.name;
    }
  }
  auto placed = NotchGeometry::placement({laptop()}, true, {laptopMenuBar});
  // Cards start from the notch only when their display is the one holding the panel. Another
  // display, no display or no placement all fall back to the corner.
  EXPECT_EQ(NotchGeometry::quickAccessOrigin(1, placed), QuickAccessOrigin::fromNotch(placed->notch));
  EXPECT_EQ(NotchGeometry::quickAccessOrigin(2, placed), QuickAccessOrigin::corner());
  EXPECT_EQ(NotchGeometry::quickAccessOrigin(std::nullopt, placed), QuickAccessOrigin::corner());
  EXPECT_EQ(NotchGeometry::quickAccessOrigin(1, std::nullopt), QuickAccessOrigin::corner());
}

TEST(NotchHUDLayout, SizesAndCentresThePanel) {
  const Rect screen{0, 0, 1512, 982};
  const Rect notch{661, 950, 190, 32};
  struct Case {
    const char* name;
    NotchHUDShape shape;
    Rect notch, screen, expected;
  };
  // Panels are centred on the notch's middle, x 756, and hang from the top of the screen. The tray
  // is 420 wide, so x = 756 - 210 = 546, and its 92 points of content below the 32-point notch
  // make 124. Wings add 56 on each side. Near an edge the panel slides inwards: a notch centred at
  // 115 would put the tray at -95, so it starts at 0.
  const Case cases[] = {
      {"collapsed", NotchHUDShape::collapsed(), notch, screen, notch},
      {"wings", NotchHUDShape::wings(), notch, screen, {605, 950, 302, 32}},
      {"recording: wings' width wins over 300", NotchHUDLayout::recording, notch, screen, {605, 902, 302, 80}},
      {"tray", NotchHUDLayout::tray, notch, screen, {546, 858, 420, 124}},
      {"wider than the screen", NotchHUDShape::dropdown(2000, 10), notch, screen, {0, 940, 1512, 42}},
      {"near the left edge", NotchHUDLayout::tray, {20, 950, 190, 32}, screen, {0, 858, 420, 124}},
      {"near the right edge", NotchHUDLayout::tray, {1300, 950, 190, 32}, screen, {1092, 858, 420, 124}},
      {"screen left of the primary", NotchHUDLayout::capture, {-1490, 100, 190, 32}, {-1512, -850, 1512, 982},
       {-1512, -32, 302, 164}},
  };
  for (const auto& c : cases) EXPECT_EQ(NotchHUDLayout::frame(c.shape, c.notch, c.screen), c.expected) << c.name;
  // The transition frame is the union of both rectangles, x 0 to 30 and y -5 to 10, so neither end
  // of an animation is cut off.
  EXPECT_EQ(NotchHUDLayout::transitionFrame({0, 0, 10, 10}, {20, -5, 10, 10}), (Rect{0, -5, 30, 15}));
}

TEST(NotchHUDLayout, FitsTheCaptureThumbnailInItsBox) {
  const Rect hud{546, 818, 302, 164};  // capture panel under a 32-point notch
  // The box is the panel less 18 on each side, 12 at the bottom, and the notch plus 4 at the top:
  // 302 - 36 = 266 and 164 - 32 - 16 = 116.
  const Rect box{564, 830, 266, 116};
  struct Case {
    Size image;
    Rect expected;
  };
  // Images are scaled to fit and then centred. 1330 × 290 is limited by width, factor 0.2, giving
  // 266 × 58 with 29 points free above and below, so y = 830 + 29 = 859. An image with a zero side
  // has no usable aspect and gets the full box.
  const Case cases[] = {
      {{0, 0}, box},
      {{1000, 0}, box},
      {{2660, 1160}, box},
      {{1330, 290}, {564, 859, 266, 58}},
      {{580, 1160}, {668, 830, 58, 116}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NotchHUDLayout::captureThumbnailFrame(c.image, hud, 32), c.expected) << c.image.width;
  // The insets are subtracted without a floor at zero: 30 - 36 = -6 and 40 - 32 - 16 = -8.
  EXPECT_EQ(NotchHUDLayout::captureThumbnailFrame({100, 100}, {0, 0, 30, 40}, 32).size, (Size{-6, -8}));
}

TEST(NotchDrop, RoutesDroppedFilesByType) {
  struct Case {
    const char* extension;
    DroppedFileAction expected;
  };
  const Case cases[] = {
      {"PNG", DroppedFileAction::annotate},  {"jpg", DroppedFileAction::annotate},
      {"heif", DroppedFileAction::annotate}, {"bmp", DroppedFileAction::annotate},
      {"mov", DroppedFileAction::compress},  {"MP4", DroppedFileAction::compress},
      {"pdf", DroppedFileAction::unsupported}, {"mp3", DroppedFileAction::unsupported},
      {"xyz", DroppedFileAction::unsupported}, {"", DroppedFileAction::unsupported},
  };
  for (const auto& c : cases) EXPECT_EQ(NotchDrop::action(c.extension), c.expected) << c.extension;
  // Drops the folder and the last extension only, so the dot in "take.2" survives.
  EXPECT_EQ(NotchDrop::compressedBaseName("/home/me/Videos/Demo take.2.mov"), "Demo take.2 compressed");
  EXPECT_EQ(NotchDrop::compressedBaseName("/home/me/clip"), "clip compressed");
}

TEST(NotchDrop, CompressesToTheSizeLimitKeepingSoundAndOnlyTheCopy) {
  struct Case {
    double megabytes;
    std::int64_t bytes;
  };
  // A megabyte is 1,000,000 bytes here, and the result never goes below 500,000. Zero, negative
  // and NaN targets land on that floor, and 1e300 is held at the largest 64-bit value because
  // converting it directly would overflow.
  const Case cases[] = {
      {25, 25'000'000},       {12.9, 12'900'000},     {0, 500'000},
      {-3, 500'000},          {0.4, 500'000},         {0.0000015, 500'000},
      {7.25, 7'250'000}, {std::nan(""), 500'000}, {1e300, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    RecordingPreferences preferences;
    preferences.compressTargetMB = c.megabytes;
    // The recording's own sound and keep-original switches don't apply to a drop.
    preferences.systemAudio = false;
    preferences.microphone = false;
    preferences.keepOriginal = true;
    preferences.autoCompress = false;
    preferences.codec = RecordingPreferences::Codec::hevc;
    preferences.videoPreset = VideoPreset::hd720at30;
    // Starts from defaults and sets only what a drop decides. Codec and video preset are carried
    // over from the preferences, while compression, sound and keeping the original are fixed and
    // contradict the switches set above.
    RecordingPlan::PostProcessing expected;
    expected.compress = true;
    expected.targetBytes = c.bytes;
    expected.codec = RecordingPreferences::Codec::hevc;
    expected.keepSound = true;
    expected.keepOriginal = false;
    expected.videoPreset = VideoPreset::hd720at30;
    EXPECT_EQ(NotchDrop::compression(preferences), expected) << c.megabytes;
  }
}

TEST(UniformTypes, MapsExtensionsAndMimeTypes) {
  EXPECT_EQ(UniformTypes::forExtension("JPEG"), "public.jpeg");
  EXPECT_EQ(UniformTypes::forExtension("tif"), "public.tiff");
  EXPECT_FALSE(UniformTypes::forExtension("xyz"));
  EXPECT_TRUE(UniformTypes::conforms("public.heic", "public.image"));
  // Conformance runs one way, from the specific type to the general one, and HEIF isn't a kind of
  // HEIC.
  EXPECT_FALSE(UniformTypes::conforms("public.heif", "public.heic"));
  EXPECT_FALSE(UniformTypes::conforms("public.mp3", "public.movie"));
  EXPECT_EQ(UniformTypes::forMimeType("Image/PNG"), "public.png");
  // Parameters after the semicolon are ignored, so both spellings of plain text give one type.
  EXPECT_EQ(UniformTypes::forMimeType("text/plain; charset=UTF-8"), "public.utf8-plain-text");
  EXPECT_EQ(UniformTypes::forMimeType("text/plain"), "public.utf8-plain-text");
  EXPECT_EQ(UniformTypes::forMimeType("text/uri-list"), "public.file-url");
  EXPECT_FALSE(UniformTypes::forMimeType("application/x-unknown"));
  EXPECT_EQ(UniformTypes::mimeTypes("net.daringfireball.markdown"), (std::vector<std::string_view>{"text/markdown"}));
  // An abstract type such as public.image stands for a family of formats and has no MIME type of
  // its own.
  EXPECT_TRUE(UniformTypes::mimeTypes("public.image").empty());
}

}  // namespace
}  // namespace pictrove
