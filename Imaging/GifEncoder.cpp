#include "Imaging/GifEncoder.h"

#include <algorithm>
#include <memory>

#include <gif_lib.h>
#include <libimagequant.h>

namespace pictrove::GifEncoder {

namespace {

struct AttrFree {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct HistogramFree {
  void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ImageFree {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultFree {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct MapFree {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// Closes the file on every path; true when everything was written.
class GifWriter {
 public:
  explicit GifWriter(QByteArray* out) {
    int error = 0;
    gif_ = EGifOpen(out, appendBytes, &error);
    if (gif_) EGifSetGifVersion(gif_, true);
  }
  ~GifWriter() { close(); }
  GifFileType* get() const { return gif_; }
  bool close() {
    if (!gif_) return false;
    int error = 0;
    bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    return closed;
  }

 private:
  GifFileType* gif_ = nullptr;
};

bool putLoopForever(GifFileType* gif) {
  const GifByteType loop[3] = {1, 0, 0};  // sub-block 1, loop count 0
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

std::optional<QByteArray> encode(const std::vector<QImage>& frames, int delayCentiseconds) {
  if (frames.empty()) return std::nullopt;
  std::vector<QImage> rgba;
  int width = 0, height = 0;
  for (const auto& frame : frames) {
    if (frame.isNull()) return std::nullopt;
    rgba.push_back(frame.convertToFormat(QImage::Format_RGBA8888));
    if (rgba.back().isNull()) return std::nullopt;
    width = std::max(width, frame.width());
    height = std::max(height, frame.height());
  }
  if (width > 0xffff || height > 0xffff) return std::nullopt;

  std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
  if (!attr) return std::nullopt;
  liq_set_max_colors(attr.get(), 256);
  std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr.get()));
  std::vector<std::unique_ptr<liq_image, ImageFree>> images;
  for (const auto& frame : rgba) {
    images.emplace_back(liq_image_create_rgba(attr.get(), frame.constBits(), frame.width(), frame.height(), 0));
    // Rows must be contiguous; Format_RGBA8888 rows are 4 × width bytes.
    if (!images.back() || frame.bytesPerLine() != frame.width() * 4 ||
        liq_histogram_add_image(histogram.get(), attr.get(), images.back().get()) != LIQ_OK)
      return std::nullopt;
  }
  liq_result* rawResult = nullptr;
  if (liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK) return std::nullopt;
  std::unique_ptr<liq_result, ResultFree> result(rawResult);
  liq_set_dithering_level(result.get(), 1.0f);

  std::vector<std::vector<GifByteType>> indexed;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    std::vector<GifByteType> pixels(static_cast<std::size_t>(rgba[i].width()) * static_cast<std::size_t>(rgba[i].height()));
    if (liq_write_remapped_image(result.get(), images[i].get(), pixels.data(), pixels.size()) != LIQ_OK)
      return std::nullopt;
    indexed.push_back(std::move(pixels));
  }
  const liq_palette* palette = liq_get_palette(result.get());
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette->count)) mapSize *= 2;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, nullptr));
  if (!map) return std::nullopt;
  int transparent = NO_TRANSPARENT_COLOR;
  for (int i = 0; i < mapSize; ++i) {
    liq_color c = i < static_cast<int>(palette->count) ? palette->entries[i] : liq_color{0, 0, 0, 255};
    map->Colors[i] = {c.r, c.g, c.b};
    if (c.a < 128 && transparent == NO_TRANSPARENT_COLOR) transparent = i;
  }

  QByteArray out;
  GifWriter writer(&out);
  GifFileType* gif = writer.get();
  if (!gif || EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) != GIF_OK || !putLoopForever(gif))
    return std::nullopt;
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    GraphicsControlBlock control{};
    // Clear a transparent frame before the next so that nothing shows through.
    control.DisposalMode = transparent == NO_TRANSPARENT_COLOR ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, rgba[i].width(), rgba[i].height(), false, nullptr) != GIF_OK)
      return std::nullopt;
    for (int y = 0; y < rgba[i].height(); ++y)
      if (EGifPutLine(gif, indexed[i].data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba[i].width()),
                      rgba[i].width()) != GIF_OK)
        return std::nullopt;
  }
  if (!writer.close() || out.isEmpty()) return std::nullopt;
  return out;
}

}  // namespace pictrove::GifEncoder
