/*
 * Writes small GIFs into a temporary folder and checks them from outside the writer, through the
 * gifsicle program and Qt's own reader. The refusal cases check the error's message and also what
 * is left on disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QImageReader>

#include "Imaging/PairRenderer.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

// One flat colour, so a single sampled pixel identifies the frame.
QImage filledFrame(QColor colour) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(PairRenderer, WritesALoopingGifOfEveryFrame) {
  TemporaryFolder folder;
  auto path = folder.path() / "pair.gif";
  auto written = PairRenderer::writeGIF({filledFrame(QColor(237, 242, 229)), filledFrame(QColor(56, 101, 69))}, path, 1.2);
  ASSERT_TRUE(std::holds_alternative<int>(written));
  EXPECT_EQ(std::get<int>(written), 2);

  // If gifsicle can't be started, run() gives exit code -1, so the test fails here instead of
  // being skipped.
  auto info = run("gifsicle", {"--info", qpath(path)});
  ASSERT_EQ(info.exitCode, 0) << info.output;
  EXPECT_NE(info.output.find("2 images"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("loop forever"), std::string::npos) << info.output;
  std::size_t delays = 0;
  // Searching on from at + 1 steps past the last match; from `at` it would find the same one
  // forever.
  for (auto at = info.output.find("delay 1.20s"); at != std::string::npos; at = info.output.find("delay 1.20s", at + 1))
    ++delays;
  EXPECT_EQ(delays, 2u) << info.output;

  QImageReader reader(qpath(path));
  // Each read() moves on one frame, so greens near 242 then 101 also prove the order.
  QImage first = reader.read(), second = reader.read();
  EXPECT_TRUE(near(first.pixelColor(5, 5).green(), 242, 3));
  EXPECT_TRUE(near(second.pixelColor(5, 5).green(), 101, 3));
}

TEST(PairRenderer, GifRefusesExistingFilesAndEmptyFrameLists) {
  TemporaryFolder folder;
  auto existing = folder.path() / "taken.gif";
  // The temporary stream closes at the end of this statement, so "keep" is on disk before writeGIF
  // runs.
  std::ofstream(existing) << "keep";
  auto refused = PairRenderer::writeGIF({filledFrame(Qt::red)}, existing, 1);
  ASSERT_TRUE(std::holds_alternative<PairRenderError>(refused));
  EXPECT_EQ(message(std::get<PairRenderError>(refused)), "A file with that name already exists.");
  std::ifstream in(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

  auto empty = PairRenderer::writeGIF({}, folder.path() / "empty.gif", 1);
  ASSERT_TRUE(std::holds_alternative<PairRenderError>(empty));
  EXPECT_EQ(message(std::get<PairRenderError>(empty)), "Couldn't draw the before and after image.");
  // Only taken.gif remains: neither refusal left a partial file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace pictrove
