#include "Imaging/PngEncoder.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <QColorSpace>
#include <libdeflate.h>

#include "Imaging/Parallel.h"
#include "Imaging/ParallelDeflate.h"

namespace pictrove::PngEncoder {

namespace {

// Compression level 7 matches the common PNG tools' default ratio at a
// fraction of their time.
constexpr int compressionLevel = 7;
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

inline unsigned cost(const std::uint8_t* row, std::size_t n) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int v = static_cast<std::int8_t>(row[i]);
    sum += static_cast<unsigned>(v < 0 ? -v : v);
  }
  return sum;
}

// Bytes [from, to) of one row under one filter: 0 none, 1 sub, 2 up,
// 3 average, 4 Paeth. Each is one simple loop so that the compiler can
// vectorise it.
void filterSpan(int filter, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t bpp, std::size_t from,
                std::size_t to, std::uint8_t* out) {
  std::size_t i = from;
  switch (filter) {
    case 0: std::memcpy(out, cur + from, to - from); return;
    case 1:
      for (; i < to && i < bpp; ++i) out[i - from] = cur[i];
      for (; i < to; ++i) out[i - from] = static_cast<std::uint8_t>(cur[i] - cur[i - bpp]);
      return;
    case 2:
      for (; i < to; ++i) out[i - from] = static_cast<std::uint8_t>(cur[i] - prev[i]);
      return;
    case 3:
      for (; i < to && i < bpp; ++i) out[i - from] = static_cast<std::uint8_t>(cur[i] - (prev[i] >> 1));
      for (; i < to; ++i) out[i - from] = static_cast<std::uint8_t>(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
      return;
    default:
      for (; i < to && i < bpp; ++i) out[i - from] = static_cast<std::uint8_t>(cur[i] - prev[i]);
      for (; i < to; ++i) {
        int a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
        int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i - from] = static_cast<std::uint8_t>(cur[i] - predicted);
      }
      return;
  }
}

// The filter is chosen by the usual smallest sum of absolute differences,
// summed over an eighth of the row in short spans spread along it: the
// files come out within a percent of trying every filter on every byte, at
// a fifth of the work.
constexpr std::size_t sampleSpan = 96;
constexpr std::size_t sampleEvery = 768;

// Writes the filter byte and the filtered row; scratch holds sampleSpan bytes.
void filterRow(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
               std::uint8_t* scratch, std::uint8_t* out) {
  unsigned costs[5] = {};
  for (std::size_t from = 0; from < n; from += sampleEvery) {
    std::size_t to = std::min(n, from + sampleSpan);
    for (int f = 0; f < 5; ++f) {
      filterSpan(f, cur, prev, bpp, from, to, scratch);
      costs[f] += cost(scratch, to - from);
    }
  }
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (costs[f] < costs[best]) best = f;
  out[0] = static_cast<std::uint8_t>(best);
  filterSpan(best, cur, prev, bpp, 0, n, out + 1);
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

std::optional<QByteArray> encoded(const QImage& source, double dpi) {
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
  auto compressed = ParallelDeflate::zlibCompress(pieces, [&](std::size_t piece, std::vector<std::uint8_t>& bytes) {
    std::size_t first = piece * rowsPerPiece, end = std::min(height, first + rowsPerPiece);
    std::vector<std::uint8_t> prev(rowBytes, 0), cur(rowBytes), scratch(sampleSpan);
    bytes.resize((end - first) * stride);
    if (first > 0) unpackRow(image, static_cast<int>(first - 1), alpha, prev.data());
    for (std::size_t y = first; y < end; ++y) {
      unpackRow(image, static_cast<int>(y), alpha, cur.data());
      filterRow(cur.data(), prev.data(), rowBytes, bpp, scratch.data(), bytes.data() + (y - first) * stride);
      std::swap(prev, cur);
    }
    return true;
  }, compressionLevel);
  if (!compressed) return std::nullopt;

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
    auto packed = ParallelDeflate::zlibCompress(reinterpret_cast<const std::uint8_t*>(profile.constData()),
                                                static_cast<std::size_t>(profile.size()), compressionLevel);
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

}  // namespace

std::optional<QByteArray> encode(const QImage& source, double dpi) {
  try {
    return encoded(source, dpi);
  } catch (const std::bad_alloc&) {
    // A huge image: that one export fails.
    return std::nullopt;
  }
}

}  // namespace pictrove::PngEncoder
