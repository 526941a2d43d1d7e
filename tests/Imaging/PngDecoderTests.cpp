// The quick PNG decoder against Qt's reader: the same pixels for every file
// it takes (RGB in its own order), and every other file left to Qt.

#include "Imaging/PngDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <libdeflate.h>

namespace pictrove {
namespace {

// Most significant byte first, as PNG stores its integers: 5669 (0x1625) becomes 00 00 16 25.
void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the body alone, while the CRC covers the type and the body but not the length.
void putChunk(std::string& out, const char* type, const std::string& body) {
  putBigEndian(out, static_cast<std::uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  out += typed;
  putBigEndian(out, libdeflate_crc32(0, typed.data(), typed.size()));
}

// The buffer starts at libdeflate's upper bound, so the compression can't run out of room, and is
// then cut to the size really written.
std::string zlibCompressed(const std::string& raw) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  std::string out(libdeflate_zlib_compress_bound(compressor, raw.size()), '\0');
  out.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// What madePng builds. Left alone it is a 7 × 5, 8-bit RGB file without interlacing, its pixels in
// one IDAT chunk; a test changes just the fields it is about.
struct Made {
  int width = 7, height = 5;
  int depth = 8, colour = 2, interlace = 0;
  int firstFilter = 0;          // the rows' filters go round from this one
  std::size_t idatPieces = 1;   // the compressed pixels cut into this many chunks
  std::string extraChunk;       // a chunk's type put before the pixels, with an empty body
};

// A PNG whose rows are filtered by hand, so that each of the five filters is
// undone from bytes no encoder of ours chose.
QByteArray madePng(const Made& m) {
  // Samples per pixel by PNG colour type: 2 is RGB, 6 RGBA, 0 grey and 4 grey with alpha.
  const int channels = m.colour == 2 ? 3 : m.colour == 6 ? 4 : m.colour == 0 ? 1 : m.colour == 4 ? 2 : 1;
  const std::size_t rowBytes = static_cast<std::size_t>(m.width) * channels * (m.depth / 8);
  std::string raw;
  for (int y = 0; y < m.height; ++y) {
    // Each row starts with its filter type, 0 to 4. With firstFilter 3 the rows take 3, 4, 0, 1,
    // 2, so five rows or more use every filter, and firstFilter picks the one that has to work
    // with no row above it.
    raw += static_cast<char>((m.firstFilter + y) % 5);
    // These are the bytes after filtering. Undoing a filter works modulo 256, so any values here
    // make valid pixels.
    for (std::size_t i = 0; i < rowBytes; ++i) raw += static_cast<char>((i * 37 + y * 101 + (i * y) % 13) & 0xFF);
  }
  std::string png("\x89PNG\r\n\x1a\n", 8), header;
  putBigEndian(header, m.width);
  putBigEndian(header, m.height);
  header += static_cast<char>(m.depth);
  header += static_cast<char>(m.colour);
  // The compression and filter methods, for both of which PNG defines only 0.
  header += std::string(2, '\0');
  header += static_cast<char>(m.interlace);
  putChunk(png, "IHDR", header);
  // For RGB, tRNS holds three 16-bit samples, hence six bytes; the other extra chunks stay empty.
  if (!m.extraChunk.empty()) putChunk(png, m.extraChunk.c_str(), m.extraChunk == "tRNS" ? std::string(6, '\0') : "");
  std::string pHYs;
  // The two axes differ, so a decoder that swaps them is caught. The unit byte 1 that follows
  // means pixels per metre.
  putBigEndian(pHYs, 5669);
  putBigEndian(pHYs, 2835);
  pHYs += '\1';
  putChunk(png, "pHYs", pHYs);
  const std::string compressed = zlibCompressed(raw);
  // Rounded up, so that no more than idatPieces chunks come out: 100 bytes in 3 pieces are cut as
  // 34, 34 and 32. The cuts fall anywhere in the zlib stream, which the decoder has to read on
  // across chunks.
  const std::size_t piece = (compressed.size() + m.idatPieces - 1) / m.idatPieces;
  for (std::size_t at = 0; at < compressed.size(); at += piece) putChunk(png, "IDAT", compressed.substr(at, piece));
  putChunk(png, "IEND", "");
  return QByteArray(png.data(), static_cast<qsizetype>(png.size()));
}

QByteArray qtPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

QImage byQt(const QByteArray& bytes) { return QImage::fromData(bytes, "PNG"); }

TEST(PngDecoder, ReadsEveryFilterAsQtDoes) {
  for (int colour : {2, 6})
    for (int first = 0; first < 5; ++first)
      for (auto [width, height] : {std::pair{1, 6}, std::pair{7, 5}, std::pair{64, 11}})
        for (std::size_t pieces : {std::size_t(1), std::size_t(3)}) {
          Made m;
          m.colour = colour, m.firstFilter = first, m.width = width, m.height = height, m.idatPieces = pieces;
          const QByteArray png = madePng(m);
          const QImage qt = byQt(png);
          ASSERT_FALSE(qt.isNull());
          auto ours = PngDecoder::decode(png);
          ASSERT_TRUE(ours) << colour << " " << first << " " << width;
          EXPECT_EQ(ours->format(), colour == 2 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
          // Qt may choose another layout for the same pixels, so ours is converted to its format
          // before comparing.
          EXPECT_EQ(ours->convertToFormat(qt.format()), qt) << colour << " " << first << " " << width;
          EXPECT_EQ(ours->dotsPerMeterX(), qt.dotsPerMeterX());
          EXPECT_EQ(ours->dotsPerMeterY(), qt.dotsPerMeterY());
        }
}

TEST(PngDecoder, TakesOnlyWhatItReadsTheSameAndLeavesTheRestToQt) {
  QImage picture(33, 17, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgba(x * 7, y * 15, x * y, 40 + x * 6));
  struct Case {
    const char* what;
    QByteArray png;
    bool taken;
  };
  const auto made = [](auto change) {
    Made m;
    change(m);
    return madePng(m);
  };
  QByteArray badCrc = madePng(Made{});
  // The file ends with 12 bytes of IEND, preceded by the 4 of the pixel chunk's CRC, so 20 from
  // the end lies in the last four bytes of the compressed data. The stored CRC no longer matches.
  badCrc[badCrc.size() - 20] ^= 1;  // inside the pixels' chunk
  const QByteArray whole = madePng(Made{});
  // The case of a chunk type's first letter tells whether a reader may skip it: ABCD is critical,
  // abCD is not. tRNS and eXIf are skippable by that rule yet must be refused, since they change
  // how the picture looks. Dropping 12 bytes removes exactly IEND; dropping 30 also cuts into the
  // pixel chunk.
  for (const Case& c : {
           Case{"opaque, by Qt", qtPng(picture.convertToFormat(QImage::Format_RGB32)), true},
           Case{"with alpha, by Qt", qtPng(picture), true},
           Case{"grey", qtPng(picture.convertToFormat(QImage::Format_Grayscale8)), false},
           Case{"palette", qtPng(picture.convertToFormat(QImage::Format_Indexed8)), false},
           Case{"16-bit", qtPng(picture.convertToFormat(QImage::Format_RGBA64)), false},
           Case{"16-bit made", made([](Made& m) { m.depth = 16; }), false},
           Case{"interlaced", made([](Made& m) { m.interlace = 1; }), false},
           Case{"grey with alpha", made([](Made& m) { m.colour = 4; }), false},
           Case{"a transparent colour", made([](Made& m) { m.extraChunk = "tRNS"; }), false},
           Case{"an orientation", made([](Made& m) { m.extraChunk = "eXIf"; }), false},
           Case{"a chunk it doesn't know that matters", made([](Made& m) { m.extraChunk = "ABCD"; }), false},
           Case{"a chunk it doesn't know that doesn't", made([](Made& m) { m.extraChunk = "abCD"; }), true},
           Case{"a damaged chunk", badCrc, false},
           Case{"cut short", whole.left(whole.size() - 30), false},
           Case{"no end", whole.left(whole.size() - 12), false},
           Case{"not a PNG", QByteArray("GIF89a and more"), false},
           Case{"nothing", QByteArray(), false},
       }) {
    auto ours = PngDecoder::decode(c.png);
    EXPECT_EQ(ours.has_value(), c.taken) << c.what;
    // A refused file is left to Qt, so only the files taken have pixels to compare.
    if (ours) {
      const QImage qt = byQt(c.png);
      EXPECT_EQ(ours->convertToFormat(qt.format()), qt) << c.what;
    }
  }
}

}  // namespace
}  // namespace pictrove
