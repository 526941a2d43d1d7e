#include <gtest/gtest.h>

#include "Imaging/ScrollOverlap.h"
#include "Imaging/ScrollStitcher.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

constexpr int pageWidth = 120;

// A colour of its own for every row of the page.
QRgb pageRow(int row, int x) { return qRgb((row * 37) & 255, (row * 11 + row / 7) & 255, (x * 2 + row) & 255); }

// One frame of a page scrolled down by `scroll` rows, between a fixed header
// and a fixed footer.
QImage frame(int scroll, int height = 400, int header = 40, int footer = 30) {
  QImage image(pageWidth, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < pageWidth; ++x) {
      QRgb colour = y < header                ? qRgb(200, 200, (x + y) & 255)
                    : y >= height - footer   ? qRgb(30, (x + y) & 255, 30)
                                              : pageRow(scroll + y - header, x);
      image.setPixel(x, y, colour);
    }
  return image;
}

// What stitching pages [0, rows) under the header and above the footer gives.
QImage page(int rows, int header = 40, int footer = 30) {
  QImage expected = frame(0, header + rows + footer, header, footer);
  for (int y = 0; y < footer; ++y)
    for (int x = 0; x < pageWidth; ++x) expected.setPixel(x, header + rows + y, qRgb(30, (x + 370 + y) & 255, 30));
  return expected;
}

TEST(ScrollStitcher, AppendsRevealedRowsBetweenHeaderAndFooter) {
  auto stitcher = ScrollStitcher::make(frame(0), 16384, 0);
  ASSERT_TRUE(stitcher);
  EXPECT_EQ(stitcher->add(frame(0)), ScrollStep::unchanged());
  EXPECT_EQ(stitcher->add(frame(0, 300)), ScrollStep::noOverlap());
  EXPECT_EQ(stitcher->height(), 400);

  EXPECT_EQ(stitcher->add(frame(50)), ScrollStep::appended(50));
  EXPECT_EQ(stitcher->height(), 450);
  EXPECT_EQ(stitcher->add(frame(120)), ScrollStep::appended(70));
  auto image = stitcher->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(differingRows(*image, page(330 + 120)), 0);

  // The page jumped elsewhere: no overlap, and nothing changes.
  EXPECT_EQ(stitcher->add(frame(5000)), ScrollStep::noOverlap());
  EXPECT_EQ(stitcher->height(), 520);
}

TEST(ScrollStitcher, SmallChangesAreNoScroll) {
  QImage blank(pageWidth, 400, QImage::Format_RGB32);
  blank.fill(Qt::white);
  QImage lineAt100 = blank, lineAt50 = blank;
  for (int x = 0; x < pageWidth; ++x) lineAt100.setPixel(x, 100, qRgb(0, 0, 0)), lineAt50.setPixel(x, 50, qRgb(0, 0, 0));
  auto flat = ScrollStitcher::make(lineAt100, 16384, 0);
  ASSERT_TRUE(flat);
  // One line that moved matches at most one distinct row: not a scroll.
  EXPECT_EQ(flat->add(lineAt50), ScrollStep::unchanged());

  QImage caret = frame(0);
  for (int y = 200; y < 230; ++y) caret.setPixel(60, y, qRgb(0, 0, 0));
  auto stitcher = ScrollStitcher::make(frame(0), 16384, 16);
  EXPECT_EQ(stitcher->add(caret), ScrollStep::unchanged());

  // A scroll bar moving in the ignored columns is no change at all.
  QImage scrollBar = frame(0);
  for (int y = 0; y < 400; ++y)
    for (int x = pageWidth - 16; x < pageWidth; ++x) scrollBar.setPixel(x, y, qRgb(0, 0, 255));
  EXPECT_EQ(stitcher->add(scrollBar), ScrollStep::unchanged());
  EXPECT_EQ(ScrollStitcher::make(frame(0), 16384, 500)->ignoredRightColumns(), pageWidth - 1);
}

TEST(ScrollStitcher, StopsAtTheHeightLimit) {
  auto stitcher = ScrollStitcher::make(frame(0), 1000, 0);
  ASSERT_TRUE(stitcher);
  int scroll = 0;
  for (int i = 0; i < 11; ++i) ASSERT_EQ(stitcher->add(frame(scroll += 50)), ScrollStep::appended(50));
  ASSERT_EQ(stitcher->add(frame(scroll += 40)), ScrollStep::appended(40));
  ASSERT_EQ(stitcher->height(), 990);
  // The old footer goes (960), room for 40 of the 80 rows wanted.
  EXPECT_EQ(stitcher->add(frame(scroll += 50)), ScrollStep::reachedMaximum());
  EXPECT_TRUE(stitcher->isFull());
  EXPECT_EQ(stitcher->height(), 1000);
  QImage image = stitcher->image()->convertToFormat(QImage::Format_ARGB32);
  // Page rows 920 … 969 were revealed; the first 40 of them fit.
  EXPECT_EQ(image.pixel(5, 999), pageRow(959, 5));
  EXPECT_EQ(stitcher->add(frame(scroll + 50)), ScrollStep::reachedMaximum());
}

TEST(ScrollStitcher, CapsMemoryByBytes) {
  struct Case {
    int limit;
    std::size_t bytes;
    int expected;
  };
  const std::size_t frameBytes = pageWidth * 400 * 4;
  const Case cases[] = {{16384, frameBytes * 2, 800}, {16384, frameBytes / 2, 400}, {100, frameBytes * 8, 400},
                        {1000, ScrollStitcher::defaultMaximumBytes, 1000}};
  for (const auto& c : cases) {
    auto stitcher = ScrollStitcher::make(frame(0), c.limit, 0, c.bytes);
    ASSERT_TRUE(stitcher);
    EXPECT_EQ(stitcher->maximumHeight(), c.expected);
  }
  // A 4K-wide frame at the usual limit of 16384 rows would need 240 MiB.
  QImage wide(3840, 200, QImage::Format_RGB32);
  wide.fill(Qt::white);
  auto stitcher = ScrollStitcher::make(wide, 16384, 0);
  EXPECT_EQ(stitcher->maximumHeight(), static_cast<int>(ScrollStitcher::defaultMaximumBytes / (3840 * 4)));
  EXPECT_FALSE(ScrollStitcher::make(QImage(), 16384, 0));
}

// Rows 0 … count − 1 of a band with nothing fixed, scrolled by `shift`, with
// `spoiled` rows of the overlap changed.
std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>> scrolled(int count, int shift, int spoiled) {
  std::vector<std::uint64_t> previous, current;
  for (int i = 0; i < count; ++i) previous.push_back(1000 + i), current.push_back(1000 + i + shift);
  for (int i = 0; i < spoiled; ++i) current[10 + i * 7] = 9000 + i;
  return {previous, current};
}

TEST(ScrollOverlap, MismatchBudgetGrowsWithTheOverlap) {
  using ScrollOverlap::Result;
  struct Case {
    int overlap;
    int spoiled;
    Result expected;
  };
  const Case cases[] = {
      {99, 2, Result::shifted({50, 0, 0})},  {99, 3, Result::noOverlap()},
      {150, 3, Result::shifted({50, 0, 0})}, {150, 4, Result::noOverlap()},
      {300, 6, Result::shifted({50, 0, 0})}, {300, 7, Result::noOverlap()},
  };
  for (const auto& c : cases) {
    auto [previous, current] = scrolled(c.overlap + 50, 50, c.spoiled);
    EXPECT_EQ(ScrollOverlap::match(previous, current), c.expected) << c.overlap << " " << c.spoiled;
  }
  EXPECT_EQ(ScrollOverlap::match({}, {}), Result::noOverlap());
  EXPECT_EQ(ScrollOverlap::match({1, 2}, {1, 2, 3}), Result::noOverlap());
  // Twelve moving rows or fewer can never shift: the one-third rule decides.
  std::vector<std::uint64_t> small{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, moved{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  EXPECT_EQ(ScrollOverlap::match(small, moved), Result::noOverlap());
}

}  // namespace
}  // namespace pictrove
