/*
 * Checks how copied screen pixels become one picture of the whole layout. `fromShm` turns raw rows
 * into an opaque image of its own, or nothing when the format or the sizes don't fit; `compose`
 * places such images by output name and gives either the still or a sentence saying why it can't.
 * The composed still is read back through `OutputLayout`, so the two must agree on where a
 * display's pixels lie and at what scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "Platform/Wayland/wlroots/OutputPictures.h"

namespace pictrove {
namespace {

// The first character lands in the lowest byte, so 'X', 'B', '2', '4' gives 0x34324258.
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
  return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
}

// Shared-memory pixels as a compositor leaves them: each format's bytes in
// memory order, rows padded past their width, and the rows upside down when
// the compositor says so.
TEST(OutputPictures, SharedMemoryPixelsBecomeTheColoursShown) {
  struct Case {
    const char* name;
    std::uint32_t format;
    std::array<std::uint8_t, 4> top,
        bottom;  // bytes in memory of the top and bottom rows' pixels
    bool yInvert;
    // The colours expected in the image's first and second rows, so they swap against `top` and
    // `bottom` when `yInvert` is set. No value means the format must be refused.
    std::optional<QRgb> top_seen, bottom_seen;
  } cases[] = {
      {"xrgb8888: blue, green, red, unused",
       1,
       {0x30, 0x20, 0x10, 0x00},
       {0x01, 0x02, 0x03, 0x7f},
       false,
       qRgb(0x10, 0x20, 0x30),
       qRgb(0x03, 0x02, 0x01)},
      {"argb8888's alpha is ignored: a screen is opaque",
       0,
       {0x30, 0x20, 0x10, 0x00},
       {0x01, 0x02, 0x03, 0x80},
       false,
       qRgb(0x10, 0x20, 0x30),
       qRgb(0x03, 0x02, 0x01)},
      {"xbgr8888: red, green, blue, unused",
       fourcc('X', 'B', '2', '4'),
       {0x10, 0x20, 0x30, 0x00},
       {0x03, 0x02, 0x01, 0x00},
       false,
       qRgb(0x10, 0x20, 0x30),
       qRgb(0x03, 0x02, 0x01)},
      {"abgr8888",
       fourcc('A', 'B', '2', '4'),
       {0x10, 0x20, 0x30, 0x00},
       {0x03, 0x02, 0x01, 0x00},
       false,
       qRgb(0x10, 0x20, 0x30),
       qRgb(0x03, 0x02, 0x01)},
      {"rows given bottom first",
       1,
       {0x30, 0x20, 0x10, 0x00},
       {0x01, 0x02, 0x03, 0x00},
       true,
       qRgb(0x03, 0x02, 0x01),
       qRgb(0x10, 0x20, 0x30)},
      {"16-bit pixels aren't read", fourcc('R', 'G', '1', '6'), {}, {}, false, std::nullopt, std::nullopt},
      {"10-bit channels aren't read", fourcc('X', 'R', '3', '0'), {}, {}, false, std::nullopt, std::nullopt},
  };
  const int width = 3, height = 2, stride = 16;  // 4 bytes of padding a row
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The padding keeps 0xee, a value used in none of the pixels. A reader that took rows as 12
    // bytes instead of 16 would start the second row in the padding and show 0xeeeeee there.
    std::vector<std::uint8_t> memory(stride * height, 0xee);
    for (int x = 0; x < width; ++x) {
      std::memcpy(&memory[x * 4], c.top.data(), 4);
      std::memcpy(&memory[stride + x * 4], c.bottom.data(), 4);
    }
    std::optional<QImage> image =
        OutputPictures::fromShm(memory.data(), memory.size(), c.format, width, height, stride, c.yInvert);
    ASSERT_EQ(image.has_value(), c.top_seen.has_value());
    // A refused format ends here, as it has no image to look into.
    if (!image) continue;
    // The copy outlives the shared memory it came from.
    std::fill(memory.begin(), memory.end(), 0);
    EXPECT_EQ(image->size(), QSize(width, height));
    for (int x = 0; x < width; ++x) {
      EXPECT_EQ(image->pixel(x, 0), *c.top_seen) << x;
      EXPECT_EQ(image->pixel(x, 1), *c.bottom_seen) << x;
    }
    // Qt's opaque format wants its unused byte set; a compositor's may be
    // anything.
    EXPECT_EQ(image->format(), QImage::Format_RGB32);
    // Read straight from the scan lines, because `QImage::pixel` reports an RGB32 pixel as opaque
    // whatever its fourth byte holds and would hide one left at 0x00 or 0x7f.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb*>(image->constScanLine(y))[x]), 255) << x << "," << y;
  }
}

TEST(OutputPictures, ABufferSmallerThanItsSizeIsNotRead) {
  // 48 bytes: exactly three rows of 16. Four such rows would need 64, so the first call is
  // refused. The second needs only 3 * 8 = 24 bytes, but four pixels take 16 bytes a row, more
  // than its stride. The last fits to the byte and must be accepted.
  std::vector<std::uint8_t> memory(4 * 4 * 3);
  EXPECT_FALSE(OutputPictures::fromShm(memory.data(), memory.size(), 1, 4, 4, 16, false));
  EXPECT_FALSE(OutputPictures::fromShm(memory.data(), memory.size(), 1, 4, 3, 8, false)) << "rows narrower than width";
  EXPECT_TRUE(OutputPictures::fromShm(memory.data(), memory.size(), 1, 4, 3, 16, false));
}

// One flat colour, so that a single pixel tells which picture it came from.
QImage filled(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The pieces put together are a still from which each display's part, as
// the grabs cut it, is that display's own picture, whatever order the
// compositor listed its outputs in.
TEST(OutputPictures, PiecesMakeAStillWhoseDisplayPartsAreTheirOwnPictures) {
  // In the last row the layout runs from x -25 to 50 and is 25 high; at the densest scale, 2, that
  // makes a still of 150 by 50. HDMI-1's 25 by 20 picture is therefore drawn at 50 by 40, where
  // its part is looked up.
  struct Case {
    const char* name;
    std::vector<Output> layout;
    std::vector<OutputPictures::Piece> pieces;
    QSize still;
  } cases[] = {
      {"one output, its picture as it is",
       {{"Meta-0", QRect(0, 0, 40, 30), 1}},
       {{"Meta-0", filled(40, 30, Qt::red)}},
       {40, 30}},
      {"one output the compositor gave no name",
       {{"Meta-0", QRect(0, 0, 40, 30), 1}},
       {{"", filled(40, 30, Qt::red)}},
       {40, 30}},
      {"two side by side, listed the other way round",
       {{"HEADLESS-1", QRect(0, 0, 40, 30), 1}, {"HEADLESS-2", QRect(40, 0, 40, 30), 1}},
       {{"HEADLESS-2", filled(40, 30, Qt::green)}, {"HEADLESS-1", filled(40, 30, Qt::red)}},
       {80, 30}},
      {"left of zero and of twice the density: drawn at the densest",
       {{"eDP-1", QRect(0, 0, 50, 25), 2}, {"HDMI-1", QRect(-25, 0, 25, 20), 1}},
       {{"eDP-1", filled(100, 50, Qt::blue)}, {"HDMI-1", filled(25, 20, Qt::yellow)}},
       {150, 50}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, QRgb> colours;
    for (const auto& piece : c.pieces) colours[piece.name] = piece.image.pixel(0, 0);
    auto still = OutputPictures::compose(c.layout, c.pieces);
    ASSERT_TRUE(std::holds_alternative<QImage>(still)) << std::get<std::string>(still);
    const QImage& image = std::get<QImage>(still);
    EXPECT_EQ(image.size(), c.still);
    for (const DisplayInfo& display : OutputLayout::displays(c.layout, 0)) {
      auto part = OutputLayout::part(c.layout, display, image.size());
      ASSERT_TRUE(part);
      // The output behind a display is found by laying out each output alone and comparing ids.
      // That works because an id depends on the connector and not on position or neighbours.
      const std::string name = std::find_if(c.layout.begin(), c.layout.end(), [&](const Output& o) {
                                 return OutputLayout::displays({o}, 0).front().id == display.id;
                               })->name;
      // A nameless piece has no entry under its output's name, so its colour is looked up under
      // the name it came with.
      const QRgb expected = colours.count(name) ? colours[name] : colours[""];
      // `bottomRight` is the last pixel inside the rectangle, (39, 29) for a 40 by 30 part at
      // zero. With the outputs side by side, a part placed or sized one pixel too far right would
      // pick up the neighbour's colour.
      for (QPoint p : {part->pixels.topLeft(), part->pixels.center(), part->pixels.bottomRight()})
        EXPECT_EQ(image.pixel(p), expected) << name << " at " << p.x() << "," << p.y();
    }
  }
}

TEST(OutputPictures, PiecesThatCantBePlacedSayWhy) {
  const std::vector<Output> two{{"HEADLESS-1", QRect(0, 0, 40, 30), 1}, {"HEADLESS-2", QRect(40, 0, 40, 30), 1}};
  struct Case {
    const char* name;
    // A nameless picture is accepted above for a single output, where it can belong nowhere else;
    // with two it is ambiguous and refused. The last row still has two outputs in its layout, so
    // its message comes from the empty list of pieces.
    std::vector<Output> layout;
    std::vector<OutputPictures::Piece> pieces;
    const char* why;
  } cases[] = {
      {"an output without its picture",
       two,
       {{"HEADLESS-1", filled(40, 30, Qt::red)}},
       "The compositor copied no picture of HEADLESS-2."},
      {"nameless pictures of two outputs",
       two,
       {{"", filled(40, 30, Qt::red)}, {"", filled(40, 30, Qt::green)}},
       "The compositor didn't name its outputs."},
      {"no outputs", two, {}, "The compositor showed no outputs to copy."},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto still = OutputPictures::compose(c.layout, c.pieces);
    // Stops the test if a still came back, since taking the string out of it would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(still));
    EXPECT_EQ(std::get<std::string>(still), c.why);
  }
}

}  // namespace
}  // namespace pictrove
