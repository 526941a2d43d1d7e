#include "Imaging/PngEncoder.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <QColorSpace>
#include <libdeflate.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Core/Base/Parallel.h"
#include "Imaging/ParallelDeflate.h"
#include "Imaging/PngFilters.h"

namespace pictrove::PngEncoder {

namespace {

// A photo's rows go with a code fitted to them: they compress to about
// half whatever the search, and searching costs several times the time for
// a percent or two. Pieces with flat colour or text are searched for
// repeats as well, and those of only text and drawings compressed again at
// libdeflate's level 6, which makes them a quarter smaller.
constexpr ParallelDeflate::Effort compression{2, 6, true};
constexpr ParallelDeflate::Effort fastest{ParallelDeflate::Effort::onlyFitted, 0, true};
constexpr int rowsPerCheck = 32;
constexpr qsizetype idatChunkBytes = 1 << 20;

bool hasDirectLayout(QImage::Format f) {
  switch (f) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB888: return true;
    default: return false;
  }
}

bool isPremultiplied(QImage::Format f) {
  return f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_RGBA8888_Premultiplied;
}

inline std::uint8_t unpremultiplied(unsigned value, unsigned alpha) {
  if (alpha == 0 || alpha == 255) return static_cast<std::uint8_t>(value);
  unsigned v = (value * 255 + alpha / 2) / alpha;
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

bool allOpaque(const QImage& image) {
  if (!image.hasAlphaChannel()) return true;
  std::atomic<bool> opaque{true};
  int blocks = (image.height() + rowsPerCheck - 1) / rowsPerCheck;
  bool argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
  Parallel::forEach(static_cast<std::size_t>(blocks), [&](std::size_t block) {
    int end = std::min(image.height(), static_cast<int>(block + 1) * rowsPerCheck);
    for (int y = static_cast<int>(block) * rowsPerCheck; y < end && opaque.load(std::memory_order_relaxed); ++y) {
      const std::uint8_t* row = image.constScanLine(y);
      // The alpha byte: last of each pixel in memory for RGBA8888, first of
      // the 32-bit value (last byte on little-endian) for ARGB32.
      int offset = argb ? (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0) : 3;
      for (int x = 0; x < image.width(); ++x)
        if (row[x * 4 + offset] != 255) {
          opaque = false;
          break;
        }
    }
  });
  return opaque;
}

// Turns one row of the image into straight RGB or RGBA bytes. One is chosen
// for the whole image, so that no test is made for each pixel.
using Unpack = void (*)(const std::uint8_t* source, int width, std::uint8_t* out);

// The 32-bit pixel 0xAARRGGBB as the bytes R, G, B, A in a little-endian word.
inline std::uint32_t bytesOfArgb(std::uint32_t p) { return (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16; }

// Little-endian words of R, G, B (and anything) make packed RGB, four pixels
// to three words.
inline void packRgb(const std::uint32_t* rgb, std::uint8_t* out) {
  const std::uint32_t words[3] = {(rgb[0] & 0xffffffu) | rgb[1] << 24, (rgb[1] >> 8 & 0xffffu) | rgb[2] << 16,
                                  (rgb[2] >> 16 & 0xffu) | rgb[3] << 8};
  std::memcpy(out, words, sizeof words);
}

template <bool argb>
void opaqueRgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  int x = 0;
  for (; x + 4 <= width; x += 4, source += 16, out += 12) {
    std::uint32_t rgb[4];
    std::memcpy(rgb, source, sizeof rgb);
    if constexpr (argb)
      for (std::uint32_t& p : rgb) p = bytesOfArgb(p);
    packRgb(rgb, out);
  }
  for (; x < width; ++x, source += 4, out += 3) {
    std::uint32_t p;
    std::memcpy(&p, source, 4);
    if constexpr (argb) p = bytesOfArgb(p);
    std::memcpy(out, &p, 3);
  }
}

#if defined(__x86_64__)
// Four pixels to twelve bytes in one shuffle, where the processor has it.
template <bool argb>
__attribute__((target("ssse3"))) void opaqueRgbShuffled(const std::uint8_t* source, int width, std::uint8_t* out) {
  const __m128i order = argb ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                             : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int x = 0;
  // Each store writes four bytes past its pixels, which the next one covers:
  // the last few pixels go one by one.
  for (; x + 6 <= width; x += 4, source += 16, out += 12) {
    __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(pixels, order));
  }
  opaqueRgb<argb>(source, width - x, out);
}
#endif

void straightRgba(const std::uint8_t* source, int width, std::uint8_t* out) {
  std::memcpy(out, source, static_cast<std::size_t>(width) * 4);
}

void straightArgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, source += 4, out += 4) {
    std::uint32_t p;
    std::memcpy(&p, source, 4);
    p = bytesOfArgb(p);
    std::memcpy(out, &p, 4);
  }
}

// Premultiplied RGBA bytes, in place.
void unpremultiply(std::uint8_t* rgba, int width) {
  for (int x = 0; x < width; ++x, rgba += 4) {
    unsigned a = rgba[3];
    if (a == 255) continue;
    for (int i = 0; i < 3; ++i) rgba[i] = unpremultiplied(rgba[i], a);
  }
}

void premultipliedArgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  straightArgb(source, width, out);
  unpremultiply(out, width);
}

void premultipliedRgba(const std::uint8_t* source, int width, std::uint8_t* out) {
  straightRgba(source, width, out);
  unpremultiply(out, width);
}

void packedRgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  std::memcpy(out, source, static_cast<std::size_t>(width) * 3);
}

// The words above are little-endian: elsewhere one pixel at a time.
void portableRgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  const auto* px = reinterpret_cast<const QRgb*>(source);
  for (int x = 0; x < width; ++x) {
    *out++ = static_cast<std::uint8_t>(qRed(px[x]));
    *out++ = static_cast<std::uint8_t>(qGreen(px[x]));
    *out++ = static_cast<std::uint8_t>(qBlue(px[x]));
  }
}

void portableArgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  const auto* px = reinterpret_cast<const QRgb*>(source);
  for (int x = 0; x < width; ++x) {
    *out++ = static_cast<std::uint8_t>(qRed(px[x]));
    *out++ = static_cast<std::uint8_t>(qGreen(px[x]));
    *out++ = static_cast<std::uint8_t>(qBlue(px[x]));
    *out++ = static_cast<std::uint8_t>(qAlpha(px[x]));
  }
}

void portablePremultipliedArgb(const std::uint8_t* source, int width, std::uint8_t* out) {
  portableArgb(source, width, out);
  unpremultiply(out, width);
}

void portableRgbOfRgba(const std::uint8_t* source, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, source += 4, out += 3) std::memcpy(out, source, 3);
}

// Premultiplied pixels of an opaque image are straight already.
Unpack unpacker(QImage::Format f, bool alpha) {
  const bool argb = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
  if (f == QImage::Format_RGB888) return packedRgb;
  if constexpr (std::endian::native != std::endian::little) {
    if (argb) return alpha ? (isPremultiplied(f) ? portablePremultipliedArgb : portableArgb) : portableRgb;
    if (!alpha) return portableRgbOfRgba;
  }
#if defined(__x86_64__)
  if (!alpha && __builtin_cpu_supports("ssse3")) return argb ? opaqueRgbShuffled<true> : opaqueRgbShuffled<false>;
#endif
  if (!alpha) return argb ? opaqueRgb<true> : opaqueRgb<false>;
  if (argb) return isPremultiplied(f) ? premultipliedArgb : straightArgb;
  return isPremultiplied(f) ? premultipliedRgba : straightRgba;
}

// Filters are chosen by what their bytes cost in a code fitted to the
// piece, reckoned from a few of its rows spread over it.
constexpr std::size_t sampledRows = 4;

PngFilters::Costs sampledCosts(const QImage& image, const Unpack unpack, std::size_t first, std::size_t end,
                               std::size_t rowBytes, std::size_t bpp, std::uint8_t* row, std::uint8_t* above,
                               std::uint8_t* out) {
  const PngFilters::Costs guess = PngFilters::firstGuess();
  if (end - first < 2 * sampledRows) return guess;
  std::uint32_t counts[4][256] = {};
  for (std::size_t k = 0; k < sampledRows; ++k) {
    const std::size_t y = first + (end - first) * (2 * k + 1) / (2 * sampledRows);
    unpack(image.constScanLine(static_cast<int>(y - 1)), image.width(), above);
    unpack(image.constScanLine(static_cast<int>(y)), image.width(), row);
    PngFilters::filterRow(row, above, rowBytes, bpp, guess, out);
    // Four tables in turn, so that a count never waits on the one before.
    for (std::size_t i = 1; i <= rowBytes; ++i) ++counts[i & 3][out[i]];
  }
  for (int v = 0; v < 256; ++v) counts[0][v] += counts[1][v] + counts[2][v] + counts[3][v];
  return PngFilters::costsOf(counts[0]);
}

void putUint32(QByteArray& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

void putChunk(QByteArray& out, const char type[4], const char* data, qsizetype size) {
  putUint32(out, static_cast<std::uint32_t>(size));
  qsizetype start = out.size();
  out.append(type, 4);
  if (size > 0) out.append(data, size);
  putUint32(out, libdeflate_crc32(0, out.constData() + start, static_cast<std::size_t>(size + 4)));
}

// The IDAT chunks of one part of the stream, at most 1 MiB each; the
// stream's header goes before the first part, its check after the last.
void putPart(QByteArray& out, const ParallelDeflate::Stream::Part& part, bool first, bool last, std::uint32_t adler) {
  const char* data = reinterpret_cast<const char*>(part.data.get());
  qsizetype left = static_cast<qsizetype>(part.size);
  do {
    const qsizetype prefix = first && data == reinterpret_cast<const char*>(part.data.get()) ? 2 : 0;
    const qsizetype n = std::min(left, idatChunkBytes - prefix);
    const qsizetype suffix = last && n == left ? 4 : 0;
    putUint32(out, static_cast<std::uint32_t>(prefix + n + suffix));
    const qsizetype start = out.size();
    out.append("IDAT", 4);
    if (prefix > 0) out.append(reinterpret_cast<const char*>(ParallelDeflate::Stream::header), 2);
    out.append(data, n);
    if (suffix > 0) putUint32(out, adler);
    putUint32(out, libdeflate_crc32(0, out.constData() + start, static_cast<std::size_t>(out.size() - start)));
    data += n;
    left -= n;
  } while (left > 0);
}

std::optional<QByteArray> encoded(const QImage& source, double dpi, const Sink& sink, Effort effort) {
  if (source.isNull() || source.width() < 1 || source.height() < 1) return std::nullopt;
  QImage image = hasDirectLayout(source.format())
                     ? source
                     : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;

  const bool alpha = !allOpaque(image);
  const std::size_t bpp = alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * bpp;
  const std::size_t height = static_cast<std::size_t>(image.height());
  // Pieces of whole rows near 1 MiB, each filtered and compressed at once
  // while it is still in the cache.
  const std::size_t stride = rowBytes + 1;
  const std::size_t rowsPerPiece = std::max<std::size_t>(1, (std::size_t{1} << 20) / stride);
  const std::size_t pieces = (height + rowsPerPiece - 1) / rowsPerPiece;

  // Written once, straight from the compressed pieces as they come: the
  // file's bytes are the one copy of the picture's stream. Room for the
  // most it can take, of which only what is written is ever touched; past
  // an 8K screen's it grows as it goes.
  constexpr std::size_t mostReserved = std::size_t(128) << 20;
  QByteArray out;
  out.reserve(static_cast<qsizetype>(
      std::min(mostReserved, height * stride + height * stride / 8192 + pieces * 1024 + 8192)));
  out.append("\x89PNG\r\n\x1a\n", 8);

  QByteArray header;
  putUint32(header, static_cast<std::uint32_t>(image.width()));
  putUint32(header, static_cast<std::uint32_t>(image.height()));
  header.append(static_cast<char>(8));                 // bit depth
  header.append(static_cast<char>(alpha ? 6 : 2));     // colour type: RGBA or RGB
  header.append(QByteArray(3, '\0'));                  // deflate, adaptive filters, no interlace
  putChunk(out, "IHDR", header.constData(), header.size());

  QColorSpace space = image.colorSpace();
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
    QByteArray profile = space.iccProfile();
    auto packed = ParallelDeflate::zlibCompress(reinterpret_cast<const std::uint8_t*>(profile.constData()),
                                                static_cast<std::size_t>(profile.size()), compression);
    if (profile.isEmpty() || !packed) return std::nullopt;
    QByteArray iccp("ICC Profile");
    iccp.append('\0');  // end of the name
    iccp.append('\0');  // deflate
    iccp.append(reinterpret_cast<const char*>(packed->data()), static_cast<qsizetype>(packed->size()));
    putChunk(out, "iCCP", iccp.constData(), iccp.size());
  } else {
    putChunk(out, "sRGB", "\0", 1);  // perceptual intent
  }

  QByteArray physical;
  auto perMetre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  putUint32(physical, perMetre);
  putUint32(physical, perMetre);
  physical.append(static_cast<char>(1));  // unit: metre
  putChunk(out, "pHYs", physical.constData(), physical.size());

  // What is made goes to the sink as it is made, until the sink refuses.
  qsizetype handed = 0;
  bool sinking = bool(sink);
  auto handOn = [&] {
    if (sinking && out.size() > handed) sinking = sink(out.constData() + handed, std::size_t(out.size() - handed));
    handed = out.size();
  };
  handOn();

  const Unpack unpack = unpacker(image.format(), alpha);
  const int width = image.width();
  auto compressed = ParallelDeflate::zlibStream(
      pieces,
      [&](std::size_t piece, ParallelDeflate::PieceBytes& bytes) {
        std::size_t first = piece * rowsPerPiece, end = std::min(height, first + rowsPerPiece);
        // Two unpacked rows in turn, each with zeros on either side; the one
        // above the first row of the image is zero.
        constexpr std::size_t pad = PngFilters::padding;
        std::uint8_t* area = bytes.scratch(2 * (rowBytes + 2 * pad));
        std::memset(area, 0, 2 * (rowBytes + 2 * pad));
        std::uint8_t *prev = area + pad, *cur = prev + rowBytes + 2 * pad;
        std::uint8_t* out = bytes.resize((end - first) * stride);
        const PngFilters::Costs costs = sampledCosts(image, unpack, first, end, rowBytes, bpp, cur, prev, out);
        if (first > 0) unpack(image.constScanLine(static_cast<int>(first - 1)), width, prev);
        else std::memset(prev, 0, rowBytes);
        for (std::size_t y = first; y < end; ++y, out += stride) {
          unpack(image.constScanLine(static_cast<int>(y)), width, cur);
          PngFilters::filterRow(cur, prev, rowBytes, bpp, costs, out);
          std::swap(prev, cur);
        }
        return true;
      },
      effort == Effort::fastest ? fastest : compression,
      [&](std::size_t piece, const ParallelDeflate::Stream::Part& part, std::uint32_t adler) {
        putPart(out, part, piece == 0, piece + 1 == pieces, adler);
        handOn();
      });
  if (!compressed) return std::nullopt;
  putChunk(out, "IEND", nullptr, 0);
  handOn();
  out.squeeze();
  return out;
}

}  // namespace

std::optional<QByteArray> encode(const QImage& source, double dpi, const Sink& sink, Effort effort) {
  try {
    return encoded(source, dpi, sink, effort);
  } catch (const std::bad_alloc&) {
    // A huge image: that one export fails.
    return std::nullopt;
  }
}

}  // namespace pictrove::PngEncoder
