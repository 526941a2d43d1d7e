#include "Imaging/GifEncoder.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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

namespace {

// A pixel counts as changed once a channel moved this far from what was last
// written there; the decoder's noise on a still picture stays below it, and
// what it leaves out stays within it, however slowly a picture changes.
constexpr int changeThreshold = 8;
// A frame keeps the shared palette while its changed pixels map to it with
// no more than twice the first frame's error, or this mean square error.
constexpr double sharedPaletteFloor = 25;

struct Region {
  int left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The shared palette: the first frame's colours and one transparent index.
struct SharedPalette {
  std::vector<liq_color> colors;  // opaque entries
  int transparent = 0;            // the index after them
  std::unique_ptr<ColorMapObject, MapFree> map;
  double error = 0;  // the first frame's mean square error
  std::unordered_map<std::uint32_t, GifByteType> nearest;

  GifByteType indexOf(const std::uint8_t* rgb) {
    const std::uint32_t key = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    if (auto it = nearest.find(key); it != nearest.end()) return it->second;
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const long dr = long(colors[i].r) - rgb[0], dg = long(colors[i].g) - rgb[1], db = long(colors[i].b) - rgb[2];
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = int(i);
      }
    }
    if (nearest.size() < (1u << 20)) nearest.emplace(key, GifByteType(best));
    return GifByteType(best);
  }
};

double squaredError(const std::uint8_t* rgba, liq_color c) {
  const double dr = double(rgba[0]) - c.r, dg = double(rgba[1]) - c.g, db = double(rgba[2]) - c.b;
  return (dr * dr + dg * dg + db * db) / 3;
}

}  // namespace

struct Writer::State {
  FileSink sink;
  GifWriter writer;
  int width;
  int height;
  bool good;
  bool started = false;  // the screen descriptor is out
  // What was last written at each pixel, as the source had it (R, G, B).
  std::vector<std::uint8_t> shown;
  std::optional<SharedPalette> palette;

  State(int fd, int w, int h) : sink{fd, false}, writer(&sink, writeBytes), width(w), height(h) {
    good = writer.get() != nullptr && w > 0 && h > 0 && w <= 0xffff && h <= 0xffff;
  }

  // The screen descriptor, with the shared palette once there is one.
  bool start(const ColorMapObject* map) {
    started = true;
    return EGifPutScreenDesc(writer.get(), width, height, 8, 0, map) == GIF_OK && putLoopForever(writer.get()) &&
           !sink.failed;
  }

  bool putFrame(const Region& r, int delay, int transparent, const ColorMapObject* localMap,
                const std::vector<GifByteType>& indexed) {
    GifFileType* gif = writer.get();
    GraphicsControlBlock control{};
    // Each frame is drawn over the last, which shows through its transparent pixels.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = std::clamp(delay, 0, 0xffff);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
           EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, localMap) == GIF_OK &&
           putPixels(gif, indexed, r.width, r.height) && !sink.failed;
  }

  // Quantises the first frame alone, keeps its palette for the frames after.
  bool first(const QImage& rgba, int delay) {
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr) return false;
    liq_set_max_colors(attr.get(), 255);  // one index stays free for transparency
    std::unique_ptr<liq_image, ImageFree> image(liq_image_create_rgba(attr.get(), rgba.constBits(), width, height, 0));
    liq_result* rawResult = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) return false;
    std::unique_ptr<liq_result, ResultFree> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);
    std::vector<GifByteType> indexed(std::size_t(width) * std::size_t(height));
    if (liq_write_remapped_image(result.get(), image.get(), indexed.data(), indexed.size()) != LIQ_OK) return false;
    const liq_palette* colors = liq_get_palette(result.get());
    SharedPalette shared;
    shared.colors.assign(colors->entries, colors->entries + colors->count);
    shared.transparent = int(colors->count);
    int mapSize = 2;
    while (mapSize < shared.transparent + 1) mapSize *= 2;
    shared.map.reset(GifMakeMapObject(mapSize, nullptr));
    if (!shared.map) return false;
    for (int i = 0; i < mapSize; ++i) {
      liq_color c = i < shared.transparent ? shared.colors[std::size_t(i)] : liq_color{0, 0, 0, 255};
      shared.map->Colors[i] = {c.r, c.g, c.b};
    }
    double total = 0;
    shown.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < indexed.size(); ++i) {
      const std::uint8_t* p = rgba.constBits() + i * 4;
      total += squaredError(p, shared.colors[indexed[i]]);
      std::copy(p, p + 3, shown.data() + i * 3);
    }
    shared.error = total / double(indexed.size());
    palette = std::move(shared);
    return start(palette->map.get()) && putFrame({0, 0, width, height}, delay, NO_TRANSPARENT_COLOR, nullptr, indexed);
  }

  bool next(const QImage& rgba, int delay) {
    // The rectangle around what changed.
    const std::uint8_t* bits = rgba.constBits();
    int left = width, top = height, right = -1, bottom = -1;
    std::vector<std::uint8_t> changed(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        const std::uint8_t* p = bits + i * 4;
        const std::uint8_t* was = shown.data() + i * 3;
        if (std::abs(int(p[0]) - was[0]) > changeThreshold || std::abs(int(p[1]) - was[1]) > changeThreshold ||
            std::abs(int(p[2]) - was[2]) > changeThreshold) {
          changed[i] = 1;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    SharedPalette& shared = *palette;
    // Nothing changed: one transparent pixel holds the frame's time.
    if (right < 0) return putFrame({0, 0, 1, 1}, delay, shared.transparent, nullptr, {GifByteType(shared.transparent)});
    const Region r{left, top, right - left + 1, bottom - top + 1};

    // The shared palette where it fits what changed.
    std::vector<GifByteType> indexed(std::size_t(r.width) * std::size_t(r.height));
    double total = 0;
    std::size_t count = 0;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const std::size_t i = std::size_t(r.top + y) * std::size_t(width) + std::size_t(r.left + x);
        GifByteType& out = indexed[std::size_t(y) * std::size_t(r.width) + std::size_t(x)];
        if (!changed[i]) {
          out = GifByteType(shared.transparent);
          continue;
        }
        out = shared.indexOf(bits + i * 4);
        total += squaredError(bits + i * 4, shared.colors[out]);
        ++count;
      }
    bool written = false;
    if (total / double(count) <= std::max(2 * shared.error, sharedPaletteFloor)) {
      written = putFrame(r, delay, shared.transparent, nullptr, indexed);
    } else {
      // New colours: a palette of this frame's own.
      std::vector<std::uint8_t> region(std::size_t(r.width) * std::size_t(r.height) * 4);
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
          const std::size_t i = std::size_t(r.top + y) * std::size_t(width) + std::size_t(r.left + x);
          std::uint8_t* out = region.data() + (std::size_t(y) * std::size_t(r.width) + std::size_t(x)) * 4;
          std::copy(bits + i * 4, bits + i * 4 + 3, out);
          out[3] = changed[i] ? 255 : 0;
        }
      std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
      if (!attr) return false;
      liq_set_max_colors(attr.get(), 256);
      liq_set_speed(attr.get(), 8);
      std::unique_ptr<liq_image, ImageFree> image(liq_image_create_rgba(attr.get(), region.data(), r.width, r.height, 0));
      liq_result* rawResult = nullptr;
      if (!image || liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) return false;
      std::unique_ptr<liq_result, ResultFree> result(rawResult);
      liq_set_dithering_level(result.get(), 1.0f);
      if (liq_write_remapped_image(result.get(), image.get(), indexed.data(), indexed.size()) != LIQ_OK) return false;
      int transparent = NO_TRANSPARENT_COLOR;
      std::unique_ptr<ColorMapObject, MapFree> map = colorMap(liq_get_palette(result.get()), transparent);
      written = map && putFrame(r, delay, transparent, map.get(), indexed);
    }
    if (!written) return false;
    for (int y = r.top; y <= bottom; ++y)
      for (int x = r.left; x <= right; ++x) {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        if (changed[i]) std::copy(bits + i * 4, bits + i * 4 + 3, shown.data() + i * 3);
      }
    return true;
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
  s.good = s.palette ? s.next(rgba, delayCentiseconds) : s.first(rgba, delayCentiseconds);
  return s.good;
}

bool Writer::finish() {
  State& s = *state_;
  if (s.good && !s.started) s.good = s.start(nullptr);
  bool closed = s.writer.close();
  bool good = s.good && closed && !s.sink.failed;
  s.good = false;
  return good;
}

}  // namespace pictrove::GifEncoder
