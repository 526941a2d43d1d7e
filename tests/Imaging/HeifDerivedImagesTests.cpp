#include <gtest/gtest.h>

#include <QFile>

#include "Imaging/HeifDerivedImages.h"
#include "Imaging/ImageExporter.h"
#include "tests/Imaging/ImagingTestSupport.h"
#include "tests/Support/TestData.h"

namespace pictrove {
namespace {

QByteArray be(quint64 value, int bytes) {
  QByteArray out;
  for (int i = bytes - 1; i >= 0; --i) out.append(static_cast<char>(value >> (8 * i)));
  return out;
}
QByteArray box(const char* type, const QByteArray& payload) { return be(8 + payload.size(), 4) + type + payload; }
QByteArray fullBox(const char* type, int version, const QByteArray& payload) {
  return box(type, be(version, 1) + be(0, 3) + payload);
}
QByteArray itemInfo(int id, const char* type) {
  return fullBox("infe", 2, be(id, 2) + be(0, 2) + type + QByteArray(1, '\0'));
}
// One item with one extent, 32-bit offsets and lengths.
QByteArray location(int id, int method, quint64 offset, quint64 length) {
  return be(id, 2) + be(method, 2) + be(0, 2) + be(1, 2) + be(offset, 4) + be(length, 4);
}
QByteArray grid(quint32 width, quint32 height, bool wide) {
  return be(0, 1) + be(wide ? 1 : 0, 1) + be(0, 2) + be(width, wide ? 4 : 2) + be(height, wide ? 4 : 2);
}
QByteArray overlay(quint32 width, quint32 height) { return be(0, 2) + QByteArray(8, '\x7f') + be(width, 2) + be(height, 2); }

struct Item {
  const char* type;
  QByteArray data;
  bool inIdat = true;
  bool located = true;
  quint64 lengthExtra = 0;  // claims more data than there is
};

// A HEIF file of the given items: data kept in 'idat' or in an 'mdat' after
// the 'meta' box, located by file offset.
QByteArray heif(const std::vector<Item>& items) {
  QByteArray infos = be(items.size(), 2), idat, mdat;
  for (std::size_t i = 0; i < items.size(); ++i) infos += itemInfo(static_cast<int>(i + 1), items[i].type);
  auto build = [&](quint64 mdatStart) {
    QByteArray locs;
    int count = 0;
    idat.clear(), mdat.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& item = items[i];
      if (!item.located) continue;
      ++count;
      quint64 length = item.data.size() + item.lengthExtra;
      if (item.inIdat) {
        locs += location(static_cast<int>(i + 1), 1, idat.size(), length);
        idat += item.data;
      } else {
        locs += location(static_cast<int>(i + 1), 0, mdatStart + 8 + mdat.size(), length);
        mdat += item.data;
      }
    }
    QByteArray iloc = fullBox("iloc", 1, be(0x44, 1) + be(0, 1) + be(count, 2) + locs);
    return box("ftyp", QByteArray("heic") + be(0, 4) + "mif1heic") +
           fullBox("meta", 0, fullBox("hdlr", 0, be(0, 4) + "pict" + QByteArray(13, '\0')) +
                                  fullBox("pitm", 0, be(1, 2)) + fullBox("iinf", 0, infos) + iloc + box("idat", idat));
  };
  QByteArray head = build(0);
  head = build(static_cast<quint64>(head.size()));
  return head + box("mdat", mdat);
}

TEST(HeifDerivedImages, ReadsTheCanvasThatGridsAndOverlaysDeclare) {
  struct Case {
    const char* name;
    QByteArray file;
    std::optional<std::vector<QSize>> expected;
  };
  using Sizes = std::vector<QSize>;
  const Case cases[] = {
      {"16-bit grid in idat", heif({{"hvc1", "tile"}, {"grid", grid(300, 200, false)}}), Sizes{{300, 200}}},
      {"32-bit grid", heif({{"grid", grid(70000, 3, true)}}), Sizes{{70000, 3}}},
      {"grid in mdat", heif({{"grid", grid(640, 480, false), false}}), Sizes{{640, 480}}},
      {"overlay and grid", heif({{"iovl", overlay(50, 60)}, {"grid", grid(7, 8, false)}}), Sizes{{50, 60}, {7, 8}}},
      {"no derived items", heif({{"hvc1", "coded"}, {"Exif", "tiff"}}), Sizes{}},
      {"not a box file", QByteArray("\x89PNG\r\n\x1a\n", 8), std::nullopt},
      {"grid with its media cut off", heif({{"grid", grid(9, 9, false)}, {"hvc1", "tile", false}}).chopped(2),
       Sizes{{9, 9}}},
      {"grid without a location", heif({{"grid", grid(10, 10, false), true, false}}), std::nullopt},
      {"grid data cut short", heif({{"grid", grid(10, 10, false).left(5)}}), std::nullopt},
      {"grid data past the end", heif({{"grid", QByteArray(), false, true, 12}}), std::nullopt},
      {"meta box longer than the file", heif({{"grid", grid(10, 10, false)}}).left(60), std::nullopt},
  };
  for (const auto& c : cases) {
    auto sizes = HeifDerivedImages::outputSizes(c.file);
    ASSERT_EQ(sizes.has_value(), c.expected.has_value()) << c.name;
    if (sizes) {
      EXPECT_EQ(*sizes, *c.expected) << c.name;
    }
  }

  // The encoder's own files declare the image's size, whether or not it tiles them.
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  auto encoded = ImageExporter::encode(image, ImageFormat::heic, 0.8, 1);
  ASSERT_TRUE(std::holds_alternative<QByteArray>(encoded));
  auto sizes = HeifDerivedImages::outputSizes(std::get<QByteArray>(encoded));
  ASSERT_TRUE(sizes);
  for (QSize size : *sizes) EXPECT_EQ(size, image.size());
}

// A 671-byte file whose primary image says 16×12 while its grid declares a
// 29552×25868 canvas: the decoder took 4.5 GB and most of a minute on it.
TEST(HeifDerivedImages, ImageWithAHugeGridCanvasIsRefusedBeforeDecoding) {
  auto path = testData("heif/HugeGridCanvas.heic");
  QFile file(qpath(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(HeifDerivedImages::outputSizes(file.readAll()), (std::vector<QSize>{{29552, 25868}}));
  EXPECT_FALSE(ImageExporter::load(path));
}

// The same 671-byte sample with its tile's sequence parameter set saying
// 16384×16384 where 'ispe' still says 64×64: the HEVC decoder sizes its
// pictures from the parameter set, and took a gigabyte and many seconds.
TEST(HeifDerivedImages, ImageWhoseParameterSetsDeclareAHugePictureIsRefusedBeforeDecoding) {
  auto path = testData("heif/HugeCodedPicture.heic");
  QFile file(qpath(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_EQ(bytes.size(), 671);
  auto cost = HeifDerivedImages::decodeCost(bytes);
  ASSERT_TRUE(cost);
  EXPECT_EQ(cost->largestPicture, 16384u * 16384u);
  EXPECT_EQ(cost->totalPixels, 16384u * 16384u);
  EXPECT_EQ(HeifDerivedImages::outputSizes(bytes), (std::vector<QSize>{{16, 12}}));
  EXPECT_FALSE(ImageExporter::load(path));

  // What the encoder makes costs its own pixels and still opens.
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  auto encoded = ImageExporter::encode(image, ImageFormat::heic, 0.8, 1);
  ASSERT_TRUE(std::holds_alternative<QByteArray>(encoded));
  auto own = HeifDerivedImages::decodeCost(std::get<QByteArray>(encoded));
  ASSERT_TRUE(own);
  EXPECT_GE(own->largestPicture, 64u * 48u);
  EXPECT_LT(own->largestPicture, 128u * 128u);
  EXPECT_EQ(HeifDerivedImages::decodeCost(QByteArray("\x89PNG\r\n\x1a\n", 8)), std::nullopt);
}

}  // namespace
}  // namespace pictrove
