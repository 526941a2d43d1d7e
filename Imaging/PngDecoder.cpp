#include "Imaging/PngDecoder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <libdeflate.h>

#include "Core/Base/HugePages.h"
#include "Imaging/ImageExporter.h"

namespace pictrove::PngDecoder {
namespace {

constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
// Larger than any image Pictrove makes: a file that says so is left to Qt's reader.
constexpr std::uint64_t largestImage = ImageExporter::largestImageBytes;

std::uint32_t bigEndian(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Without branches: which neighbour is nearest changes from byte to byte,
// and a mispredicted jump per byte costs more than the arithmetic. The
// distances come from b - c and a - c alone, which keeps the chain from one
// pixel to the next short.
inline int paeth(int a, int b, int c) {
  const int toA = b - c, toB = a - c, toC = toA + toB;
  const int pa = toA < 0 ? -toA : toA, pb = toB < 0 ? -toB : toB, pc = toC < 0 ? -toC : toC;
  const int bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

// Undoes one row's filter from `in` into `out`; `prev` is the row above,
// unfiltered, or zeros for the first. Each channel's left neighbour is kept
// in a register, so that the channels of a pixel are worked on side by side.
// False for a filter PNG doesn't have.
template <std::size_t bpp>
bool unfilter(std::uint8_t filter, const std::uint8_t* in, std::uint8_t* out, const std::uint8_t* prev,
              std::size_t n) {
  switch (filter) {
    case 0: std::memcpy(out, in, n); return true;
    case 1: {
      int a[bpp] = {};
      for (std::size_t i = 0; i < n; i += bpp)
        for (std::size_t k = 0; k < bpp; ++k) {
          a[k] = (in[i + k] + a[k]) & 0xFF;
          out[i + k] = static_cast<std::uint8_t>(a[k]);
        }
      return true;
    }
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prev[i]);
      return true;
    case 3: {
      int a[bpp] = {};
      for (std::size_t i = 0; i < n; i += bpp)
        for (std::size_t k = 0; k < bpp; ++k) {
          a[k] = (in[i + k] + ((a[k] + prev[i + k]) >> 1)) & 0xFF;
          out[i + k] = static_cast<std::uint8_t>(a[k]);
        }
      return true;
    }
    case 4: {
      int a[bpp] = {}, c[bpp] = {};
      for (std::size_t i = 0; i < n; i += bpp)
        for (std::size_t k = 0; k < bpp; ++k) {
          const int b = prev[i + k];
          a[k] = (in[i + k] + paeth(a[k], b, c[k])) & 0xFF;
          out[i + k] = static_cast<std::uint8_t>(a[k]);
          c[k] = b;
        }
      return true;
    }
  }
  return false;
}

// The inflated rows, each a filter byte and `width` pixels: RGB straight into
// the image's rows, RGBA through a row of its own into Qt's order.
bool unfilterRgb(const std::uint8_t* data, QImage& image) {
  const auto n = static_cast<std::size_t>(image.width()) * 3;
  std::vector<std::uint8_t> zeros(n, 0);
  const std::uint8_t* prev = zeros.data();
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = data + static_cast<std::size_t>(y) * (n + 1);
    std::uint8_t* out = image.scanLine(y);
    if (!unfilter<3>(row[0], row + 1, out, prev, n)) return false;
    prev = out;
  }
  return true;
}

bool unfilterRgba(const std::uint8_t* data, QImage& image) {
  const auto width = static_cast<std::size_t>(image.width()), n = width * 4;
  std::vector<std::uint8_t> above(n, 0), current(n);
  for (int y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = data + static_cast<std::size_t>(y) * (n + 1);
    if (!unfilter<4>(row[0], row + 1, current.data(), above.data(), n)) return false;
    const std::uint8_t* in = current.data();
    auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (std::size_t x = 0; x < width; ++x, in += 4)
      out[x] = std::uint32_t(in[3]) << 24 | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
    above.swap(current);
  }
  return true;
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::optional<QImage> decode(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto size = static_cast<std::size_t>(bytes.size());
  if (size < signature.size() || std::memcmp(data, signature.data(), signature.size()) != 0) return std::nullopt;
  std::size_t at = signature.size();
  std::uint32_t width = 0, height = 0, channels = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> dotsPerMeter;
  std::vector<std::uint8_t> compressed;
  bool seenHeader = false, seenData = false, dataEnded = false, ended = false;
  while (!ended) {
    if (size - at < 12) return std::nullopt;
    const std::uint32_t length = bigEndian(data + at);
    if (length > size - at - 12) return std::nullopt;
    const unsigned char* type = data + at + 4;
    const unsigned char* body = data + at + 8;
    // Every chunk whole, as libpng insists on for those that matter.
    if (libdeflate_crc32(0, type, length + 4) != bigEndian(body + length)) return std::nullopt;
    at += 12 + std::size_t(length);
    const std::string_view name(reinterpret_cast<const char*>(type), 4);
    if (!seenHeader) {
      if (name != "IHDR" || length != 13) return std::nullopt;
      width = bigEndian(body);
      height = bigEndian(body + 4);
      const unsigned depth = body[8], colour = body[9];
      // Compression, filter method and interlacing: only the one of each.
      if (depth != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return std::nullopt;
      channels = colour == 2 ? 3 : 4;
      if (width < 1 || height < 1 || width > 32767 || height > 32767 ||
          std::uint64_t(width) * height * 4 > largestImage)
        return std::nullopt;
      seenHeader = true;
    } else if (name == "IDAT") {
      if (dataEnded) return std::nullopt;
      seenData = true;
      compressed.insert(compressed.end(), body, body + length);
    } else if (name == "IEND") {
      ended = true;
    } else {
      if (seenData) dataEnded = true;
      // A transparent colour, a palette, an orientation, or a chunk that
      // changes how the pixels read: Qt's.
      if (name == "tRNS" || name == "PLTE" || name == "eXIf" || (type[0] & 0x20) == 0) return std::nullopt;
      if (name == "pHYs" && length == 9 && body[8] == 1) dotsPerMeter = {bigEndian(body), bigEndian(body + 4)};
    }
  }
  if (!seenData) return std::nullopt;

  const std::size_t rowBytes = std::size_t(width) * channels + 1;
  const std::size_t inflatedSize = rowBytes * height;
  std::unique_ptr<std::uint8_t[]> inflated(new (std::nothrow) std::uint8_t[inflatedSize]);
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!inflated || !decompressor) return std::nullopt;
  // The inflated rows and the image hold a screen's pixels twice over: in
  // small pages, their faults took longer than the inflating.
  HugePages::preferWhole(inflated.get(), inflatedSize);
  std::size_t actual = 0;
  if (libdeflate_zlib_decompress(decompressor.get(), compressed.data(), compressed.size(), inflated.get(),
                                 inflatedSize, &actual) != LIBDEFLATE_SUCCESS ||
      actual != inflatedSize)
    return std::nullopt;

  QImage image(int(width), int(height), channels == 3 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
  if (image.isNull()) return std::nullopt;
  HugePages::preferWhole(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
  if (!(channels == 3 ? unfilterRgb(inflated.get(), image) : unfilterRgba(inflated.get(), image)))
    return std::nullopt;
  if (dotsPerMeter) {
    image.setDotsPerMeterX(int(dotsPerMeter->first));
    image.setDotsPerMeterY(int(dotsPerMeter->second));
  }
  return image;
}

}  // namespace pictrove::PngDecoder
