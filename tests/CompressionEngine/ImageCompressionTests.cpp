/*
 * Runs real image files through inspection, compression and metadata reading, and has independent
 * programs such as exiftool, heif-info and pngcheck judge the results. Sources are made on the
 * spot in a temporary folder: Qt paints the ordinary pictures, while a raw photo and several
 * damaged files are assembled byte by byte. The usual path is to write a source, inspect it,
 * compress the inspected image into a folder, then reopen the output. Refusals are checked at the
 * inspection step, which comes before any compression.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <fstream>
#include <zlib.h>
#include <sys/stat.h>

#include "CompressionEngine/Media/ExifBlock.h"
#include "CompressionEngine/Media/ImageCompressor.h"
#include "CompressionEngine/Media/MetadataReader.h"
#include "CompressionEngine/Media/RawImage.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::engine {
namespace {

namespace fs = std::filesystem;

// Smooth colour everywhere: many colours, like a photo.
QImage photo(int w, int h) {
  // Red follows x and green follows y, while the product in blue wraps at 256, which yields far
  // more colours than a 256-entry palette could hold.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256));
  return image;
}

// The expectation records the engine's message but doesn't stop the test; on a failure the final
// std::get throws, so no caller carries on with an image that isn't there.
InspectedImage inspected(const fs::path& file) {
  auto outcome = ImageInspector::inspect(file);
  EXPECT_TRUE(std::holds_alternative<InspectedImage>(outcome))
      << std::get<EngineFailure>(outcome).message();
  return std::get<InspectedImage>(outcome);
}

// Inspects the source first, since the compressor takes an inspected image and not a path. The
// tests pass output folders such as "out" that they don't create beforehand.
ImageCompressionResult compressed(const fs::path& source, SizeGoal goal, ImageFormatChoice choice, bool keepLocation,
                                  const fs::path& folder) {
  auto outcome = ImageCompressor::compress(inspected(source), goal, choice, keepLocation, folder, std::nullopt, {});
  EXPECT_TRUE(std::holds_alternative<ImageCompressionResult>(outcome))
      << std::get<EngineFailure>(outcome).message();
  return std::get<ImageCompressionResult>(outcome);
}

// A linear (already demosaiced) DNG of 16-bit RGB: red rising to the right,
// green rising downwards, with the given orientation tag.
std::string linearDng(std::uint32_t w, std::uint32_t h, std::uint16_t orientation) {
  std::string pixels;
  // Both writers put the low byte first, to match the "II" byte order mark in the header.
  auto put16 = [](std::string& out, std::uint16_t v) { out.append({char(v & 0xFF), char(v >> 8)}); };
  auto put32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  };
  // The product is taken in 64 bits because 100000 × 100000 doesn't fit in 32. At that size no
  // pixels are written, so the file claims a huge picture while staying a few hundred bytes long.
  if (std::uint64_t(w) * h < 10'000'000)
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        // The divisor is kept at 1 or more so that a picture one pixel wide doesn't divide by
        // zero.
        put16(pixels, std::uint16_t(65535 * x / std::max(w - 1, 1u)));
        put16(pixels, std::uint16_t(65535 * y / std::max(h - 1, 1u)));
        put16(pixels, 20000);
      }
  struct Entry {
    // count is the number of values, not of bytes: three 16-bit values have a count of 3 and take
    // 6 bytes.
    std::uint16_t tag, type;
    std::uint32_t count;
    std::string value;  // little-endian bytes
  };
  auto shorts = [&](std::initializer_list<std::uint16_t> values) {
    std::string out;
    for (auto v : values) put16(out, v);
    return out;
  };
  auto longs = [&](std::initializer_list<std::uint32_t> values) {
    std::string out;
    for (auto v : values) put32(out, v);
    return out;
  };
  // The explicit length keeps the closing NUL, which belongs to the text and to its count of 14.
  std::string model("Pictrove Test\0", 14);
  std::string identity, neutral;
  // Fractions are written as numerator and denominator, nine of them for a 3 × 3 matrix; entries
  // 0, 4 and 8, the diagonal, are 1/1 and the others 0/1.
  for (int i = 0; i < 9; ++i) identity += longs({i % 4 == 0 ? 1u : 0u, 1u});
  for (int i = 0; i < 3; ++i) neutral += longs({1u, 1u});
  const std::uint32_t stripAt = 0;  // filled in below
  // Entries must stay in ascending tag order, as TIFF requires. A new one can simply be inserted,
  // because the offsets below are computed from this list.
  std::vector<Entry> entries{
      {254, 4, 1, longs({0})},          {256, 4, 1, longs({w})},
      {257, 4, 1, longs({h})},          {258, 3, 3, shorts({16, 16, 16})},
      {259, 3, 1, shorts({1})},         {262, 3, 1, shorts({34892})},
      {271, 2, 9, std::string("Pictrove\0", 9)}, {272, 2, 14, model},
      {273, 4, 1, longs({stripAt})},    {274, 3, 1, shorts({orientation})},
      {277, 3, 1, shorts({3})},         {278, 4, 1, longs({h})},
      {279, 4, 1, longs({std::uint32_t(pixels.size())})}, {284, 3, 1, shorts({1})},
      {50706, 1, 4, std::string("\1\4\0\0", 4)}, {50707, 1, 4, std::string("\1\1\0\0", 4)},
      {50708, 2, 14, model},            {50717, 4, 3, longs({65535, 65535, 65535})},
      {50721, 10, 9, identity},         {50728, 5, 3, neutral},
      {50778, 3, 1, shorts({21})},
  };
  // The directory is a 2-byte count, 12 bytes per entry and a 4-byte link. With 21 entries that is
  // 8 + 2 + 252 + 4, so the longer values start at byte 266.
  const std::uint32_t ifdAt = 8, dataAt = ifdAt + 2 + std::uint32_t(entries.size()) * 12 + 4;
  std::string ifd, data;
  put16(ifd, std::uint16_t(entries.size()));
  // The pixels follow the longer values, so their offset needs the total of those values first,
  // each rounded up to an even length. Here they take 152 bytes, which puts the pixels at 418. The
  // rounding must match the padding added in the next loop.
  std::uint32_t stripOffset = dataAt;
  for (const auto& e : entries)
    if (e.value.size() > 4) stripOffset += std::uint32_t((e.value.size() + 1) & ~std::size_t{1});
  for (auto& e : entries) {
    // The placeholder and the real offset are both 4 bytes, so filling it in now doesn't upset the
    // sizes summed before.
    if (e.tag == 273) e.value = longs({stripOffset});
    put16(ifd, e.tag);
    put16(ifd, e.type);
    put32(ifd, e.count);
    // A value of up to 4 bytes sits in the entry itself, padded with zeros; a longer one goes to
    // the data area and the entry holds its offset.
    if (e.value.size() > 4) {
      put32(ifd, dataAt + std::uint32_t(data.size()));
      data += e.value;
      if (data.size() % 2) data.push_back('\0');
    } else {
      ifd += e.value + std::string(4 - e.value.size(), '\0');
    }
  }
  put32(ifd, 0);
  return std::string("II*\0\x08\0\0\0", 8) + ifd + data + pixels;
}

class ImageCompression : public ::testing::Test {
 protected:
  // A 400 × 300 JPEG stored on its side (orientation 6) with a camera and a
  // place, the tags written by exiftool.
  fs::path cameraJpeg() {
    fs::path file = folder_.path() / "camera.jpg";
    QImage stored = photo(400, 300);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));  // red in the stored top left
    stored.save(QString::fromStdString(file.string()), "JPEG", 95);
    // The # after Orientation makes exiftool take 6 as the raw number instead of a description,
    // and -overwrite_original keeps it from leaving a backup copy beside the file.
    ProgramRun tagged = runProgram("/usr/bin/exiftool", {"-q", "-overwrite_original", "-Orientation#=6",
                                                         "-Make=Acme", "-Model=Z9", "-GPSLatitude=48.8577",
                                                         "-GPSLatitudeRef=N", "-GPSLongitude=2.295",
                                                         "-GPSLongitudeRef=E", file.string()});
    EXPECT_EQ(tagged.status, 0) << tagged.err;
    return file;
  }
  static std::string exiftool(const fs::path& file, const std::string& what) {
    // Giving -s three times prints bare values without tag names, so a present tag comes back as
    // its value and a newline, and an absent one as empty text.
    return runProgram("/usr/bin/exiftool", {"-s", "-s", "-s", what, file.string()}).out;
  }
  TemporaryFolder folder_;
};

TEST_F(ImageCompression, AnUprightCopyKeepsTheCameraAndDropsThePlace) {
  fs::path source = cameraJpeg();
  InspectedImage image = inspected(source);
  EXPECT_EQ(image.info.width, 300);
  EXPECT_EQ(image.info.height, 400);
  EXPECT_EQ(image.formatName, "JPEG");
  ImageCompressionResult result =
      compressed(source, SizeGoal::quality(QualityMode::balanced), ImageFormatChoice::original, false, folder_.path() / "out");
  EXPECT_EQ(result.url.filename(), "camera compressed.jpg");
  EXPECT_EQ(result.width, 300);
  EXPECT_EQ(result.height, 400);
  EXPECT_EQ(exiftool(result.url, "-Make"), "Acme\n");
  EXPECT_EQ(exiftool(result.url, "-GPSLatitude"), "");
  EXPECT_EQ(exiftool(result.url, "-GPS:all"), "");
  // Shown as the source is shown: the red corner is now top right.
  QImageReader reader(QString::fromStdString(result.url.string()));
  // With the transform on, the check holds whether the output's pixels were turned or it kept an
  // orientation tag; what counts is how it is shown.
  reader.setAutoTransform(true);
  QImage shown = reader.read();
  ASSERT_EQ(shown.size(), QSize(300, 400));
  // A quarter turn clockwise takes the stored top left to the top right. Shown pixel (290, 10)
  // comes from stored (10, 9), inside the red square, and (10, 10) from stored (10, 289), where
  // red is about 6.
  EXPECT_GT(qRed(shown.pixel(290, 10)), 200);
  EXPECT_LT(qRed(shown.pixel(10, 10)), 100);

  ImageCompressionResult kept =
      compressed(source, SizeGoal::quality(QualityMode::better), ImageFormatChoice::jpeg, true, folder_.path() / "kept");
  EXPECT_NE(exiftool(kept.url, "-GPSLatitude"), "");
}

TEST_F(ImageCompression, HeicAndPngOutputsReadInOtherTools) {
  fs::path source = cameraJpeg();
  ImageCompressionResult heic =
      compressed(source, SizeGoal::maximum(60000), ImageFormatChoice::heic, false, folder_.path() / "out");
  EXPECT_EQ(heic.metLimit, true);
  EXPECT_LE(heic.bytes, 60000);
  ProgramRun info = runProgram("/usr/bin/heif-info", {heic.url.string()});
  EXPECT_EQ(info.status, 0) << info.err;
  // The size must be the upright one, so another reader sees 300 wide although the source stores
  // 400.
  EXPECT_NE(info.out.find("300x400"), std::string::npos) << info.out;
  EXPECT_EQ(exiftool(heic.url, "-GPS:all"), "");

  fs::path png = folder_.path() / "shot.png";
  photo(640, 480).save(QString::fromStdString(png.string()));
  ImageCompressionResult small =
      compressed(png, SizeGoal::maximum(200000), ImageFormatChoice::original, false, folder_.path() / "out");
  EXPECT_EQ(small.format, ImageOutputFormat::png);
  ProgramRun checked = runProgram("/usr/bin/pngcheck", {small.url.string()});
  EXPECT_EQ(checked.status, 0) << checked.out;
}

TEST_F(ImageCompression, AFewColoursGoToAPaletteThatHoldsEveryPixel) {
  QImage flat(300, 200, QImage::Format_ARGB32);
  // Fifteen columns by eight rows give 120 colours. The alpha changes at x = 150, in the middle of
  // the column from 140 to 159, which adds 8 more: 128 in all, few enough for a palette.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) flat.setPixel(x, y, qRgba((x / 20) * 17, (y / 25) * 30, 90, x < 150 ? 255 : 128));
  fs::path source = folder_.path() / "flat.png";
  flat.save(QString::fromStdString(source.string()));
  ImageCompressionResult result =
      compressed(source, SizeGoal::quality(QualityMode::better), ImageFormatChoice::png, false, folder_.path() / "out");
  ProgramRun checked = runProgram("/usr/bin/pngcheck", {"-v", result.url.string()});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("palette"), std::string::npos) << checked.out;
  QImage back(QString::fromStdString(result.url.string()));
  ASSERT_EQ(back.size(), flat.size());
  // Both are brought to one pixel format before the exact comparison, since a palette image is
  // read back in a different one. Alpha is compared too.
  QImage a = back.convertToFormat(QImage::Format_ARGB32), b = flat.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
}

TEST_F(ImageCompression, HostileFilesAreRefusedOrReadWithoutTheirBrokenParts) {
  // A PNG header claiming 100000 × 100000 pixels.
  std::string header("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr("IHDR", 4);
  for (std::uint32_t v : {100000u, 100000u}) {
    ihdr += char(v >> 24), ihdr += char(v >> 16 & 0xFF), ihdr += char(v >> 8 & 0xFF), ihdr += char(v & 0xFF);
  }
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  // The checksum covers the chunk's type and its 13 data bytes but not the length in front. It is
  // made correct so that the claimed size, and not a damaged header, is what the inspector meets.
  std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), uInt(ihdr.size()));
  std::string png = header + std::string("\0\0\0\x0d", 4) + ihdr;
  for (int shift : {24, 16, 8, 0}) png += char(crc >> shift & 0xFF);
  std::ofstream(folder_.path() / "huge.png", std::ios::binary) << png;
  auto huge = ImageInspector::inspect(folder_.path() / "huge.png");
  ASSERT_TRUE(std::holds_alternative<EngineFailure>(huge));
  EXPECT_EQ(std::get<EngineFailure>(huge).message(),
            "This file can't be read as an image. Try exporting it again from the app that made it.");
  std::ofstream(folder_.path() / "notes.jpg") << "just words";
  EXPECT_TRUE(std::holds_alternative<EngineFailure>(ImageInspector::inspect(folder_.path() / "notes.jpg")));

  // A sparse file of 2 GB behind a HEIF header, and a FIFO named like a
  // picture: refused by their kind and size, before a byte is read.
  {
    std::ofstream out(folder_.path() / "sparse.heic", std::ios::binary);
    // The literal is split because "f" is a hex digit and would otherwise be read as part of \x18.
    // That byte is 24, the length written here.
    out.write("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24);
  }
  fs::resize_file(folder_.path() / "sparse.heic", std::uintmax_t(2) << 30);
  // Opening a FIFO for reading waits for a writer, and there is none, so an inspector that opened
  // it in the usual way before checking its kind would hang here.
  ASSERT_EQ(::mkfifo((folder_.path() / "pipe.png").c_str(), 0600), 0);
  for (const char* name : {"sparse.heic", "pipe.png"}) {
    auto refused = ImageInspector::inspect(folder_.path() / name);
    ASSERT_TRUE(std::holds_alternative<EngineFailure>(refused)) << name;
    EXPECT_EQ(std::get<EngineFailure>(refused).message(),
              "This file can't be read as an image. Try exporting it again from the app that made it.")
        << name;
  }

  // A JPEG whose EXIF points outside itself.
  fs::path source = folder_.path() / "broken.jpg";
  photo(64, 48).save(QString::fromStdString(source.string()), "JPEG");
  std::string jpeg;
  {
    std::ifstream in(source, std::ios::binary);
    jpeg.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string tiff("II*\0\x08\0\0\0\x02\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\x25\x88\x04\0\x01\0\0\0\xff\xff\xff\x7f", 34);
  // The segment length counts its own 2 bytes, the 6 of the "Exif" mark and the 34 of the block:
  // 42, which fits in the low byte, so the high byte is 0.
  std::string app1 = std::string("\xFF\xE1", 2) + char(0) + char(tiff.size() + 8) + std::string("Exif\0\0", 6) + tiff;
  // The segment goes right after the JPEG's two opening bytes. The file was read whole beforehand,
  // as opening it for writing empties it.
  std::ofstream(source, std::ios::binary) << jpeg.substr(0, 2) + app1 + jpeg.substr(2);
  InspectedImage image = inspected(source);
  EXPECT_EQ(image.info.width, 48) << "orientation 6 still read";
  ImageCompressionResult result =
      compressed(source, SizeGoal::quality(QualityMode::smaller), ImageFormatChoice::jpeg, false, folder_.path() / "out");
  EXPECT_GT(result.bytes, 0);
}

TEST_F(ImageCompression, ReadsThePhotosOwnFacts) {
  fs::path source = cameraJpeg();
  ProgramRun dated = runProgram("/usr/bin/exiftool", {"-q", "-overwrite_original", "-DateTimeOriginal=2024:05:03 14:22:11",
                                                      "-OffsetTimeOriginal=+02:00", "-Make= Acme", source.string()});
  ASSERT_EQ(dated.status, 0) << dated.err;
  MediaMetadata metadata = MetadataReader::image(source, TimeZone());
  ASSERT_TRUE(metadata.capture);
  // The maker was written with a leading space, so this also shows that the text is trimmed.
  EXPECT_EQ(metadata.capture->cameraMake, "Acme");
  EXPECT_EQ(metadata.capture->cameraModel, "Z9");
  // 14:22:11 at +02:00 is 12:22:11 UTC. The photo's own offset wins over the zone passed in, which
  // would have left it at 14:22:11.
  EXPECT_EQ(metadata.capture->captureDate, Iso8601::parse("2024-05-03T12:22:11Z"));
  ASSERT_TRUE(metadata.place);
  EXPECT_NEAR(metadata.place->latitude, 48.8577, 1e-4);
  EXPECT_NEAR(metadata.place->longitude, 2.295, 1e-4);
  EXPECT_EQ(metadata.colorModel, "RGB");
  EXPECT_EQ(metadata.bitDepth, 8);
  EXPECT_EQ(MetadataReader::image(folder_.path() / "missing.jpg", TimeZone()), MediaMetadata{});
}

TEST(ExifBlock, BrokenBlocksGiveAbsentFields) {
  const std::string blocks[] = {
      std::string("II*\0", 4),
      std::string("II*\0\xff\xff\xff\xff", 8),
      std::string("MM\0*\0\0\0\x08\xff\xff", 10),
      std::string("II*\0\x08\0\0\0\x01\0\x0f\x01\x02\0\xff\xff\xff\x7f\x10\0\0\0", 22),
      std::string("II*\0\x08\0\0\0\x01\0\x69\x87\x04\0\x01\0\0\0\x08\0\0\0\0\0\0\0", 26),
  };
  for (const auto& bytes : blocks) {
    auto block = ExifBlock::parse(bytes);
    // Refusing a block and accepting it with fields missing are both fine. For an accepted one,
    // the calls below whose results go unused must simply get through the broken offsets without
    // crashing.
    if (!block) continue;
    EXPECT_FALSE(block->text(ExifBlock::Directory::image, 0x010F));
    block->number(ExifBlock::Directory::exif, 0x829A);
    block->removeLocation();
    block->resetOrientation();
  }
}

}  // namespace
}  // namespace pictrove::engine

namespace pictrove::engine {
namespace {

TEST(RawImages, ADngIsDevelopedUprightAndHostileOnesAreRefused) {
  TemporaryFolder folder;
  // The upper-case extension must be recognised as raw as well.
  fs::path dng = folder.path() / "sensor.DNG";
  std::ofstream(dng, std::ios::binary) << linearDng(64, 48, 6);
  InspectedImage image = inspected(dng);
  EXPECT_EQ(image.info.format, ImageSourceFormat::raw);
  EXPECT_EQ(image.formatName, "DNG");
  EXPECT_EQ(image.info.width, 48);  // shown turned a quarter
  EXPECT_EQ(image.info.height, 64);

  auto jpeg = compressed(dng, SizeGoal::quality(QualityMode::better), ImageFormatChoice::jpeg, false, folder.path() / "out");
  QImage developed(QString::fromStdString(jpeg.url.string()));
  ASSERT_EQ(developed.size(), QSize(48, 64));
  // Stored red rises to the right; turned upright it rises downwards.
  EXPECT_LT(qRed(developed.pixel(24, 2)), 60);
  EXPECT_GT(qRed(developed.pixel(24, 61)), 200);
  // Raw photos become HEIC unless asked otherwise.
  EXPECT_EQ(compressed(dng, SizeGoal::quality(QualityMode::balanced), ImageFormatChoice::original, false,
                       folder.path() / "heic")
                .format,
            ImageOutputFormat::heic);

  // A raw name on text, and a header claiming 100000 × 100000 pixels.
  fs::path text = folder.path() / "notes.nef", huge = folder.path() / "huge.dng";
  std::ofstream(text) << "no picture";
  std::ofstream(huge, std::ios::binary) << linearDng(100000, 100000, 1);
  for (const fs::path& file : {text, huge}) {
    auto refused = ImageInspector::inspect(file);
    ASSERT_TRUE(std::holds_alternative<EngineFailure>(refused)) << file;
    EXPECT_EQ(std::get<EngineFailure>(refused).media, MediaError::of(MediaError::Code::unreadableImage)) << file;
  }
  // Developing is also called directly, without inspection, so it has to apply the pixel limit it
  // is given by itself.
  EXPECT_FALSE(RawImage::develop(huge, ImageCompressor::mostPixels));
}

}  // namespace
}  // namespace pictrove::engine
