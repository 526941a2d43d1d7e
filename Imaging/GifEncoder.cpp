#include "Imaging/GifEncoder.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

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

// Writes everything or remembers that it couldn't.
struct FileSink {
  int fd = -1;
  bool failed = false;
};

int writeBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<FileSink*>(gif->UserData);
  int left = length;
  while (left > 0 && !sink->failed) {
    ssize_t written = ::write(sink->fd, data + (length - left), static_cast<std::size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) sink->failed = true;
    else left -= static_cast<int>(written);
  }
  return sink->failed ? 0 : length;
}

// Closes the file on every path; true when everything was written.
class GifWriter {
 public:
  GifWriter(void* sink, OutputFunc output) {
    int error = 0;
    gif_ = EGifOpen(sink, output, &error);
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

bool putFrameControl(GifFileType* gif, int delayCentiseconds, int transparent) {
  GraphicsControlBlock control{};
  // Clear a transparent frame before the next so that nothing shows through.
  control.DisposalMode = transparent == NO_TRANSPARENT_COLOR ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
  control.UserInputFlag = false;
  control.DelayTime = delayCentiseconds;
  control.TransparentColor = transparent;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
}

bool putPixels(GifFileType* gif, const std::vector<GifByteType>& indexed, int width, int height) {
  for (int y = 0; y < height; ++y)
    if (EGifPutLine(gif, const_cast<GifByteType*>(indexed.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    width) != GIF_OK)
      return false;
  return true;
}

// The palette as a GIF colour map (a power of two long) and the first
// entry that is mostly transparent.
std::unique_ptr<ColorMapObject, MapFree> colorMap(const liq_palette* palette, int& transparent) {
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette->count)) mapSize *= 2;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, nullptr));
  transparent = NO_TRANSPARENT_COLOR;
  if (!map) return map;
  for (int i = 0; i < mapSize; ++i) {
    liq_color c = i < static_cast<int>(palette->count) ? palette->entries[i] : liq_color{0, 0, 0, 255};
    map->Colors[i] = {c.r, c.g, c.b};
    if (c.a < 128 && transparent == NO_TRANSPARENT_COLOR) transparent = i;
  }
  return map;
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
  int transparent = NO_TRANSPARENT_COLOR;
  std::unique_ptr<ColorMapObject, MapFree> map = colorMap(liq_get_palette(result.get()), transparent);
  if (!map) return std::nullopt;

  QByteArray out;
  GifWriter writer(&out, appendBytes);
  GifFileType* gif = writer.get();
  if (!gif || EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) != GIF_OK || !putLoopForever(gif))
    return std::nullopt;
  for (std::size_t i = 0; i < rgba.size(); ++i)
    if (!putFrameControl(gif, delayCentiseconds, transparent) ||
        EGifPutImageDesc(gif, 0, 0, rgba[i].width(), rgba[i].height(), false, nullptr) != GIF_OK ||
        !putPixels(gif, indexed[i], rgba[i].width(), rgba[i].height()))
      return std::nullopt;
  if (!writer.close() || out.isEmpty()) return std::nullopt;
  return out;
}

struct Writer::State {
  FileSink sink;
  GifWriter writer;
  int width;
  int height;
  bool good;

  State(int fd, int w, int h) : sink{fd, false}, writer(&sink, writeBytes), width(w), height(h) {
    GifFileType* gif = writer.get();
    good = gif != nullptr && w > 0 && h > 0 && w <= 0xffff && h <= 0xffff &&
           EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) == GIF_OK && putLoopForever(gif) && !sink.failed;
  }
};

Writer::Writer(int fd, int width, int height) : state_(std::make_unique<State>(fd, width, height)) {}

Writer::~Writer() = default;

bool Writer::add(const QImage& frame, int delayCentiseconds) {
  State& s = *state_;
  if (!s.good) return false;
  s.good = false;
  QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull() || rgba.width() != s.width || rgba.height() != s.height || rgba.bytesPerLine() != s.width * 4)
    return false;
  std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
  if (!attr) return false;
  liq_set_max_colors(attr.get(), 256);
  // Every frame is quantised on its own: the fastest search keeps a long
  // recording's export in step with its length.
  liq_set_speed(attr.get(), 8);
  std::unique_ptr<liq_image, ImageFree> image(
      liq_image_create_rgba(attr.get(), rgba.constBits(), rgba.width(), rgba.height(), 0));
  liq_result* rawResult = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) return false;
  std::unique_ptr<liq_result, ResultFree> result(rawResult);
  liq_set_dithering_level(result.get(), 1.0f);
  std::vector<GifByteType> indexed(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
  if (liq_write_remapped_image(result.get(), image.get(), indexed.data(), indexed.size()) != LIQ_OK) return false;
  int transparent = NO_TRANSPARENT_COLOR;
  std::unique_ptr<ColorMapObject, MapFree> map = colorMap(liq_get_palette(result.get()), transparent);
  GifFileType* gif = s.writer.get();
  if (!map || !putFrameControl(gif, std::clamp(delayCentiseconds, 0, 0xffff), transparent) ||
      EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, map.get()) != GIF_OK ||
      !putPixels(gif, indexed, s.width, s.height) || s.sink.failed)
    return false;
  s.good = true;
  return true;
}

bool Writer::finish() {
  State& s = *state_;
  bool closed = s.writer.close();
  bool good = s.good && closed && !s.sink.failed;
  s.good = false;
  return good;
}

}  // namespace pictrove::GifEncoder
