#include "Imaging/PngEncoder.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QColorSpace>
#include <libdeflate.h>

#include "Imaging/Parallel.h"

namespace pictrove::PngEncoder {

namespace {

// Compression level 7 matches the common PNG tools' default ratio at a
// fraction of their time.
constexpr int compressionLevel = 7;
constexpr int rowsPerTask = 32;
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
  int blocks = (image.height() + rowsPerTask - 1) / rowsPerTask;
  bool argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
  Parallel::forEach(static_cast<std::size_t>(blocks), [&](std::size_t block) {
    int end = std::min(image.height(), static_cast<int>(block + 1) * rowsPerTask);
    for (int y = static_cast<int>(block) * rowsPerTask; y < end && opaque.load(std::memory_order_relaxed); ++y) {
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

// One row as straight RGB or RGBA bytes.
void unpackRow(const QImage& image, int y, bool alpha, std::uint8_t* out) {
  const int w = image.width();
  const std::uint8_t* src = image.constScanLine(y);
  const QImage::Format f = image.format();
  const bool premultiplied = isPremultiplied(f);
  if (f == QImage::Format_RGB888) {
    std::memcpy(out, src, static_cast<std::size_t>(w) * 3);
    return;
  }
  if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) {
    const QRgb* px = reinterpret_cast<const QRgb*>(src);
    for (int x = 0; x < w; ++x) {
      QRgb p = px[x];
      unsigned a = f == QImage::Format_RGB32 ? 255u : static_cast<unsigned>(qAlpha(p));
      unsigned r = static_cast<unsigned>(qRed(p)), g = static_cast<unsigned>(qGreen(p)),
               b = static_cast<unsigned>(qBlue(p));
      if (premultiplied) r = unpremultiplied(r, a), g = unpremultiplied(g, a), b = unpremultiplied(b, a);
      *out++ = static_cast<std::uint8_t>(r);
      *out++ = static_cast<std::uint8_t>(g);
      *out++ = static_cast<std::uint8_t>(b);
      if (alpha) *out++ = static_cast<std::uint8_t>(a);
    }
    return;
  }
  for (int x = 0; x < w; ++x, src += 4) {  // RGBX8888, RGBA8888, RGBA8888_Premultiplied
    unsigned a = f == QImage::Format_RGBX8888 ? 255u : src[3];
    if (premultiplied) {
      *out++ = unpremultiplied(src[0], a);
      *out++ = unpremultiplied(src[1], a);
      *out++ = unpremultiplied(src[2], a);
    } else {
      *out++ = src[0];
      *out++ = src[1];
      *out++ = src[2];
    }
    if (alpha) *out++ = static_cast<std::uint8_t>(a);
  }
}

inline std::uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

inline unsigned cost(const std::uint8_t* row, std::size_t n) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned>(std::abs(static_cast<int>(static_cast<std::int8_t>(row[i]))));
  return sum;
}

// Writes the filter byte and the filtered row with the smallest sum of
// absolute differences, the usual adaptive choice.
void filterRow(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
               std::uint8_t* scratch, std::uint8_t* out) {
  std::uint8_t* candidate[5] = {scratch, scratch + n, scratch + 2 * n, scratch + 3 * n, scratch + 4 * n};
  for (std::size_t i = 0; i < n; ++i) {
    int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
    candidate[0][i] = cur[i];
    candidate[1][i] = static_cast<std::uint8_t>(cur[i] - a);
    candidate[2][i] = static_cast<std::uint8_t>(cur[i] - b);
    candidate[3][i] = static_cast<std::uint8_t>(cur[i] - ((a + b) >> 1));
    candidate[4][i] = static_cast<std::uint8_t>(cur[i] - paeth(a, b, c));
  }
  int best = 0;
  unsigned bestCost = cost(candidate[0], n);
  for (int f = 1; f < 5; ++f) {
    unsigned c = cost(candidate[f], n);
    if (c < bestCost) bestCost = c, best = f;
  }
  out[0] = static_cast<std::uint8_t>(best);
  std::memcpy(out + 1, candidate[best], n);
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

std::optional<std::vector<std::uint8_t>> zlibCompressed(const std::uint8_t* data, std::size_t size) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(compressionLevel);
  if (!compressor) return std::nullopt;
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, size));
  std::size_t n = libdeflate_zlib_compress(compressor, data, size, out.data(), out.size());
  libdeflate_free_compressor(compressor);
  if (n == 0) return std::nullopt;
  out.resize(n);
  return out;
}

}  // namespace

std::optional<QByteArray> encode(const QImage& source, double dpi) {
  if (source.isNull() || source.width() < 1 || source.height() < 1) return std::nullopt;
  QImage image = hasDirectLayout(source.format())
                     ? source
                     : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;

  const bool alpha = !allOpaque(image);
  const std::size_t bpp = alpha ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * bpp;
  const std::size_t height = static_cast<std::size_t>(image.height());
  std::vector<std::uint8_t> filtered;
  try {
    filtered.resize((rowBytes + 1) * height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }

  std::size_t blocks = (height + rowsPerTask - 1) / rowsPerTask;
  Parallel::forEach(blocks, [&](std::size_t block) {
    std::vector<std::uint8_t> prev(rowBytes, 0), cur(rowBytes), scratch(rowBytes * 5);
    std::size_t first = block * rowsPerTask, end = std::min(height, first + rowsPerTask);
    if (first > 0) unpackRow(image, static_cast<int>(first - 1), alpha, prev.data());
    for (std::size_t y = first; y < end; ++y) {
      unpackRow(image, static_cast<int>(y), alpha, cur.data());
      filterRow(cur.data(), prev.data(), rowBytes, bpp, scratch.data(), filtered.data() + y * (rowBytes + 1));
      std::swap(prev, cur);
    }
  });

  auto compressed = zlibCompressed(filtered.data(), filtered.size());
  if (!compressed) return std::nullopt;
  filtered = {};

  QByteArray out;
  out.reserve(static_cast<qsizetype>(compressed->size()) + 4096);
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
    auto packed = zlibCompressed(reinterpret_cast<const std::uint8_t*>(profile.constData()),
                                 static_cast<std::size_t>(profile.size()));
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

  const char* data = reinterpret_cast<const char*>(compressed->data());
  qsizetype left = static_cast<qsizetype>(compressed->size());
  while (left > 0) {
    qsizetype n = std::min(left, idatChunkBytes);
    putChunk(out, "IDAT", data, n);
    data += n;
    left -= n;
  }
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace pictrove::PngEncoder
