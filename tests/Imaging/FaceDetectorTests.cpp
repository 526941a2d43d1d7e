#include <gtest/gtest.h>

#include <malloc.h>

#include <QImage>

#include "Imaging/FaceDetector.h"

namespace pictrove {
namespace {

// Bytes handed out by malloc, from its arenas and mapped on their own.
std::size_t heapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

TEST(FaceDetector, KeepsNothingOfALargeSearchAfterwards) {
  QImage small(64, 64, QImage::Format_RGB32);
  small.fill(Qt::gray);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(FaceDetector::faces(small)));
  QImage screen(3840, 2160, QImage::Format_RGB32);
  screen.fill(Qt::gray);
  const std::size_t before = heapInUse();
  auto found = FaceDetector::faces(screen);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rect>>(found));
  EXPECT_TRUE(std::get<std::vector<Rect>>(found).empty());
  // A classifier kept between calls holds over 50 MB of working buffers here.
  EXPECT_LT(heapInUse(), before + 8 * 1024 * 1024);
}

}  // namespace
}  // namespace pictrove
