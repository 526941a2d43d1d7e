/*
 * Compares pairs of small PNG files whose pixels are known, so every expected difference can be
 * worked out by hand. Each test writes its pictures into a temporary folder, loads two of them
 * with a size limit, then checks the decoded size or the difference picture. Loading gives either
 * the images or an EngineFailure, so the result is unpacked before use.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "CompressionEngine/Media/ComparisonImages.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::engine {
namespace {

namespace fs = std::filesystem;

// PNG is lossless, so the exact colour values the tests count on survive the trip through the
// file.
fs::path saved(const TemporaryFolder& folder, const char* name, const QImage& image) {
  fs::path file = folder.path() / name;
  image.save(QString::fromStdString(file.string()), "PNG");
  return file;
}

QImage filled(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(ComparisonImages, DifferencesAreAmplifiedAndAveraged) {
  TemporaryFolder folder;
  fs::path grey = saved(folder, "grey.png", filled(8, 6, qRgb(100, 100, 100)));
  fs::path redder = saved(folder, "redder.png", filled(8, 6, qRgb(103, 100, 100)));
  auto same = std::get<ComparisonImages>(ComparisonImages::load(grey, grey, 100));
  auto d = same.difference(50);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->meanChange, 0);
  // pixel() also carries the alpha byte, so the mask leaves only red, green and blue to compare.
  EXPECT_EQ(d->image.pixel(3, 3) & 0xFFFFFF, 0u);

  auto changed = std::get<ComparisonImages>(ComparisonImages::load(grey, redder, 100));
  // Red differs by 103 - 100 = 3. The gain multiplies that to 3 and 30, and 300 stops at 255
  // rather than wrapping round.
  for (auto [gain, red] : {std::pair{1, 3}, std::pair{10, 30}, std::pair{100, 255}}) {
    auto diff = changed.difference(gain);
    ASSERT_TRUE(diff);
    EXPECT_EQ(qRed(diff->image.pixel(2, 2)), red) << gain;
    EXPECT_EQ(qGreen(diff->image.pixel(2, 2)), 0);
    EXPECT_EQ(qBlue(diff->image.pixel(2, 2)), 0);
  }

  // White against black is the largest change there can be, 255 in every channel, so the mean of 1
  // fixes the top of its scale.
  fs::path white = saved(folder, "white.png", filled(8, 6, qRgb(255, 255, 255)));
  fs::path blackSmall = saved(folder, "black.png", filled(4, 3, qRgb(0, 0, 0)));
  auto opposite = std::get<ComparisonImages>(ComparisonImages::load(white, blackSmall, 100));
  auto full = opposite.difference(1);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->image.size(), QSize(8, 6)) << "the smaller copy is stretched to the original";
  EXPECT_DOUBLE_EQ(full->meanChange, 1);
}

TEST(ComparisonImages, DecodeSizesAndUnreadableFiles) {
  TemporaryFolder folder;
  // The limit applies to the longer side: 0 is raised to 1 pixel, and 10000 is held at 4096
  // although the source is 5000 wide.
  fs::path wide = saved(folder, "wide.png", filled(5000, 10, qRgb(1, 2, 3)));
  auto tiny = std::get<ComparisonImages>(ComparisonImages::load(wide, wide, 0));
  EXPECT_EQ(std::max(tiny.original.width(), tiny.original.height()), 1);
  auto big = std::get<ComparisonImages>(ComparisonImages::load(wide, wide, 10000));
  EXPECT_EQ(big.original.width(), 4096);
  // The unnamed stream closes at the end of this statement, so the words are on disk before load
  // reads them.
  std::ofstream(folder.path() / "notes.png") << "words";
  auto bad = ComparisonImages::load(wide, folder.path() / "notes.png", 100);
  ASSERT_TRUE(std::holds_alternative<EngineFailure>(bad));
  EXPECT_EQ(std::get<EngineFailure>(bad).media.code, MediaError::Code::unreadableImage);
}

}  // namespace
}  // namespace pictrove::engine
