#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <QPainter>

#include "Imaging/PngEncoder.h"
#include "tests/Imaging/ImagingTestSupport.h"

namespace pictrove {
namespace {

std::uint32_t bigEndian(const char* p) {
  const auto* u = reinterpret_cast<const std::uint8_t*>(p);
  return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

// libpng's reading of the file as straight RGBA; an empty list when it refuses.
std::vector<std::uint8_t> decodedByLibpng(const QByteArray& png, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.constData(), static_cast<std::size_t>(png.size()))) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// The filter byte of each row, from the IDAT chunks joined and inflated by
// zlib, which must give exactly the rows the header promises; empty when not.
std::vector<int> filtersByZlib(const QByteArray& png) {
  QByteArray idat;
  std::uint32_t width = 0, height = 0, channels = 0;
  for (qsizetype pos = 8; pos + 12 <= png.size();) {
    const std::uint32_t length = bigEndian(png.constData() + pos);
    const QByteArray type = png.mid(pos + 4, 4);
    if (type == "IHDR") {
      width = bigEndian(png.constData() + pos + 8);
      height = bigEndian(png.constData() + pos + 12);
      channels = png[pos + 17] == 6 ? 4 : 3;
    }
    if (type == "IDAT") idat += png.mid(pos + 8, length);
    pos += 12 + static_cast<qsizetype>(length);
  }
  const std::size_t stride = width * channels + 1;
  std::vector<std::uint8_t> rows(stride * height + 1);
  uLongf size = static_cast<uLongf>(rows.size());
  if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.constData()), static_cast<uLong>(idat.size())) !=
          Z_OK ||
      size != stride * height)
    return {};
  std::vector<int> filters;
  for (std::uint32_t y = 0; y < height; ++y) filters.push_back(rows[y * stride]);
  return filters;
}

QImage photoImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  std::uint32_t seed = 17;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      image.setPixel(x, y, qRgb(std::clamp((x * 3 + y) % 256 + grain, 0, 255), std::clamp((y * 2) % 256 + grain, 0, 255),
                                std::clamp(128 + (x - y) / 8 % 100 + grain, 0, 255)));
    }
  return image;
}

QImage textImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.fillRect(0, 0, width, 30, QColor(40, 44, 52));
  painter.setPen(Qt::black);
  for (int y = 50; y < height; y += 24)
    painter.drawText(10, y, "The capture is saved under the name of the pattern, 0123456789 ()[]{}");
  return image;
}

QImage translucentImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, (x * 7 + y) % 256));
  return image;
}

// Every row the same: the row above predicts it.
QImage stripesImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 37) % 256, (x * 11) % 256, (x * x) % 256));
  return image;
}

// Smooth in both directions, as the light across a photo's sky.
QImage diagonalImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * x / 40 + y * 3) % 256, (x + y * y / 50) % 256, (x * y / 60) % 256));
  return image;
}

QImage flatImage(int width, int height, QImage::Format format, QColor colour) {
  QImage image(width, height, format);
  image.fill(colour);
  return image;
}

// Every kind of picture, in every way the encoder may compress it, makes a
// file libpng decodes to the same pixels and whose stream zlib inflates to
// exactly its rows; between them the pictures have each of the five
// filters chosen for some row.
TEST(PngEncoder, EveryKindOfImageDecodesWithLibpngAndZlib) {
  struct Case {
    std::string name;
    QImage image;
  };
  QImage desktop = photoImage(1920, 1080);
  {
    QPainter painter(&desktop);
    painter.drawImage(200, 150, textImage(1200, 700));
  }
  const std::vector<Case> cases = {
      {"1x1", flatImage(1, 1, QImage::Format_RGB32, QColor(1, 2, 3))},
      {"one column", photoImage(1, 500)},
      {"one row", photoImage(777, 1)},
      {"odd widths", photoImage(33, 40)},
      {"photo-like", photoImage(1500, 800)},
      {"text", textImage(900, 400)},
      {"noise", noise(700, 600)},
      {"flat", flatImage(3000, 900, QImage::Format_RGB32, QColor(250, 250, 250))},
      {"transparent", flatImage(300, 300, QImage::Format_ARGB32, Qt::transparent)},
      {"translucent", translucentImage(333, 222)},
      {"stripes", stripesImage(1001, 300)},
      {"diagonal", diagonalImage(1003, 300)},
      {"wide", photoImage(10007, 3)},
      {"windows over a photo", desktop},
  };
  std::set<int> filtersSeen;
  for (const auto& c : cases)
    for (auto effort : {PngEncoder::Effort::smallest, PngEncoder::Effort::fastest}) {
      SCOPED_TRACE(c.name + (effort == PngEncoder::Effort::fastest ? ", fastest" : ", smallest"));
      auto png = PngEncoder::encode(c.image, 72, {}, effort);
      ASSERT_TRUE(png);
      int width = 0, height = 0;
      const std::vector<std::uint8_t> pixels = decodedByLibpng(*png, width, height);
      ASSERT_FALSE(pixels.empty());
      ASSERT_EQ(QSize(width, height), c.image.size());
      const QImage expected = c.image.convertToFormat(QImage::Format_RGBA8888);
      for (int y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(pixels.data() + static_cast<std::size_t>(y) * width * 4, expected.constScanLine(y),
                              static_cast<std::size_t>(width) * 4),
                  0)
            << "row " << y;
      const std::vector<int> filters = filtersByZlib(*png);
      ASSERT_EQ(filters.size(), static_cast<std::size_t>(height));
      for (int f : filters) {
        ASSERT_LE(f, 4);
        filtersSeen.insert(f);
      }
    }
  EXPECT_EQ(filtersSeen, (std::set<int>{0, 1, 2, 3, 4}));
}

// A photo's rows gain nothing from a search for repeats: the smallest
// effort makes the same file as the fastest. Text gains from it.
TEST(PngEncoder, OnlyPicturesWithRepeatsAreSearched) {
  const QImage photo = photoImage(1500, 900), page = textImage(1500, 900);
  EXPECT_EQ(*PngEncoder::encode(photo, 72, {}, PngEncoder::Effort::smallest),
            *PngEncoder::encode(photo, 72, {}, PngEncoder::Effort::fastest));
  EXPECT_LT(PngEncoder::encode(page, 72, {}, PngEncoder::Effort::smallest)->size(),
            PngEncoder::encode(page, 72, {}, PngEncoder::Effort::fastest)->size());
}

}  // namespace
}  // namespace pictrove
