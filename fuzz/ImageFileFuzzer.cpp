// An image dropped on the application or opened from the file manager:
// PNG, JPEG, HEIC or GIF through the imaging library's loader, and the quick
// PNG decoder Copy Text reads a file with. The same bytes are also taken as
// the pixels of a picture, which the PNG encoder writes both ways and libpng
// must read back as they were.
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Imaging/ImageExporter.h"
#include "Imaging/PngDecoder.h"
#include "Imaging/PngEncoder.h"
#include "fuzz/FuzzInput.h"

namespace {

using namespace pictrove;

// Byte 0 picks the layout, bytes 1-2 the width; the rest are the rows.
QImage picture(const std::uint8_t* data, std::size_t size) {
  static constexpr QImage::Format formats[] = {
      QImage::Format_RGB32,    QImage::Format_ARGB32,    QImage::Format_ARGB32_Premultiplied,
      QImage::Format_RGBX8888, QImage::Format_RGBA8888,  QImage::Format_RGBA8888_Premultiplied,
      QImage::Format_RGB888,   QImage::Format_Grayscale8};
  if (size < 4) return {};
  const QImage::Format format = formats[data[0] % std::size(formats)];
  const int width = 1 + (data[1] | data[2] << 8) % 600;
  data += 3, size -= 3;
  QImage image(width, 1, format);
  const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(image.depth() / 8);
  const int height = static_cast<int>(std::min<std::size_t>(size / rowBytes, 400));
  if (height < 1) return {};
  image = QImage(width, height, format);
  for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), data + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  // The fourth byte of a layout without alpha is 255, as Qt has it.
  if (format == QImage::Format_RGB32 || format == QImage::Format_RGBX8888)
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = image.scanLine(y);
      const int alpha = format == QImage::Format_RGB32 && QSysInfo::ByteOrder == QSysInfo::BigEndian ? 0 : 3;
      for (int x = 0; x < width; ++x) row[x * 4 + alpha] = 0xff;
    }
  // Premultiplied colour is never more than its alpha.
  if (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGBA8888_Premultiplied)
    image = image.convertToFormat(format == QImage::Format_ARGB32_Premultiplied ? QImage::Format_ARGB32
                                                                              : QImage::Format_RGBA8888)
                .convertToFormat(format);
  return image;
}

// libpng's straight RGBA of the file, or nothing.
std::vector<std::uint8_t> decoded(const QByteArray& png, const QImage& expected) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.constData(), static_cast<std::size_t>(png.size()))) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  if (!read || static_cast<int>(image.width) != expected.width() || static_cast<int>(image.height) != expected.height())
    return {};
  return pixels;
}

void encodesLosslessly(const QImage& image) {
  if (image.isNull()) return;
  const QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied ||
                             image.format() == QImage::Format_RGBA8888_Premultiplied;
  for (auto effort : {PngEncoder::Effort::smallest, PngEncoder::Effort::fastest}) {
    auto png = PngEncoder::encode(image, 72, {}, effort);
    if (!png) std::abort();
    const std::vector<std::uint8_t> pixels = decoded(*png, image);
    if (pixels.empty()) std::abort();
    for (int y = 0; y < straight.height(); ++y) {
      const std::uint8_t* want = straight.constScanLine(y);
      const std::uint8_t* got = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(straight.width()) * 4;
      for (int x = 0; x < straight.width(); ++x, want += 4, got += 4) {
        if (got[3] != want[3]) std::abort();
        // Colour under no alpha is lost, and a premultiplied one rounds both ways.
        const int tolerance = premultiplied && want[3] < 255 ? 1 : 0;
        for (int c = 0; c < 3 && want[3] != 0; ++c)
          if (std::abs(got[c] - want[c]) > tolerance) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& scratch = fuzz::Scratch::shared();
  auto loaded = ImageExporter::load(scratch.file("image", fuzz::text(data, size)));
  PngDecoder::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  scratch.clear();
  encodesLosslessly(picture(data, size));
  if (loaded && loaded->width() * loaded->height() <= 1 << 20) encodesLosslessly(*loaded);
  return 0;
}
