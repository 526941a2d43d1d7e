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
#include <omp.h>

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

// libimagequant's OpenMP teams busy-wait between its steps, which on a busy
// machine stretches a frame to many times its work; a GIF comes a frame at a
// time anyway, so its colours are reduced on the calling thread alone.
// libgomp keeps the setting per thread, and it is put back afterwards.
class OnThisThreadOnly {
 public:
  OnThisThreadOnly() : levels_(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
  ~OnThisThreadOnly() { omp_set_max_active_levels(levels_); }
  OnThisThreadOnly(const OnThisThreadOnly&) = delete;
  OnThisThreadOnly& operator=(const OnThisThreadOnly&) = delete;

 private:
  int levels_;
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

// The library keeps a copy of the last frame's own palette, and neither frees
// it when the next frame has none nor on closing.
void dropFramePalette(GifFileType* gif) {
  GifFreeMapObject(gif->Image.ColorMap);
  gif->Image.ColorMap = nullptr;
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
    dropFramePalette(gif_);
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
std::unique_ptr<ColorMapObject, MapFree> colorMap(const std::vector<liq_color>& palette, int& transparent) {
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette.size())) mapSize *= 2;
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, nullptr));
  transparent = NO_TRANSPARENT_COLOR;
  if (!map) return map;
  for (int i = 0; i < mapSize; ++i) {
    liq_color c = i < static_cast<int>(palette.size()) ? palette[std::size_t(i)] : liq_color{0, 0, 0, 255};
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

  OnThisThreadOnly oneThread;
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
  const liq_palette* colors = liq_get_palette(result.get());
  std::unique_ptr<ColorMapObject, MapFree> map =
      colorMap(std::vector<liq_color>(colors->entries, colors->entries + colors->count), transparent);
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

// A channel that moved further than this from what was last written there
// counts as changed: the decoder's noise on a still picture stays below it,
// and what it leaves on the screen stays within it.
constexpr int changeThreshold = 4;
// Mean square errors per channel: about 40 dB, the least a frame may keep
// with the global palette; and about 38 dB, past which a palette is too
// coarse for the colours and error diffusion hides its banding better than
// the nearest colour does.
constexpr double faithfulError = 6.5;
constexpr double ditherAbove = 10;
// libimagequant's effort: the first frame's palette shows for the whole
// animation, a frame's own only until its pixels change.
constexpr int firstSpeed = 4;
constexpr int frameSpeed = 8;

struct Region {
  int left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

int distance(const std::uint8_t* rgb, const liq_color& c) {
  const int dr = int(rgb[0]) - c.r, dg = int(rgb[1]) - c.g, db = int(rgb[2]) - c.b;
  return dr * dr + dg * dg + db * db;
}

bool same(const std::uint8_t* rgb, const liq_color& c) { return rgb[0] == c.r && rgb[1] == c.g && rgb[2] == c.b; }

// Colours reduced to a palette, each pixel's index in it; entries with alpha
// stand for the fully transparent pixels.
struct Quantised {
  std::vector<liq_color> colors;
  std::vector<GifByteType> indexed;
  double error = 0;  // mean square error per channel of the opaque pixels
};

// The pixels' own colours when there are no more than `maximumColors` of
// them (fully transparent pixels counting as one), so nothing is lost.
std::optional<Quantised> exactly(const std::uint8_t* rgba, std::size_t pixels, int maximumColors) {
  Quantised out;
  out.indexed.resize(pixels);
  std::unordered_map<std::uint32_t, GifByteType> seen;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = rgba + i * 4;
    const std::uint32_t key = p[3] == 0 ? 0xff000000u : std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    auto [it, added] = seen.try_emplace(key, GifByteType(out.colors.size()));
    if (added) {
      if (int(out.colors.size()) == maximumColors) return std::nullopt;
      out.colors.push_back(p[3] == 0 ? liq_color{0, 0, 0, 0} : liq_color{p[0], p[1], p[2], 255});
    }
    out.indexed[i] = it->second;
  }
  return out;
}

double meanError(const std::uint8_t* rgba, const Quantised& q) {
  double total = 0;
  std::size_t opaque = 0;
  for (std::size_t i = 0; i < q.indexed.size(); ++i)
    if (rgba[i * 4 + 3] != 0) {
      total += distance(rgba + i * 4, q.colors[q.indexed[i]]);
      ++opaque;
    }
  return opaque == 0 ? 0 : total / double(opaque) / 3;
}

// The pixels in at most `maximumColors` colours: their own where they have
// no more, else libimagequant's palette (found at `speed`, 1 to 10), each
// pixel its nearest colour, or error diffusion where the nearest ones stay
// too far off.
std::optional<Quantised> quantise(const std::uint8_t* rgba, int width, int height, int maximumColors, int speed) {
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  if (auto exact = exactly(rgba, pixels, maximumColors)) return exact;
  OnThisThreadOnly oneThread;
  std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
  if (!attr) return std::nullopt;
  liq_set_max_colors(attr.get(), maximumColors);
  liq_set_speed(attr.get(), speed);
  std::unique_ptr<liq_image, ImageFree> image(liq_image_create_rgba(attr.get(), rgba, width, height, 0));
  liq_result* rawResult = nullptr;
  if (!image || liq_image_quantize(image.get(), attr.get(), &rawResult) != LIQ_OK) return std::nullopt;
  std::unique_ptr<liq_result, ResultFree> result(rawResult);
  Quantised out;
  out.indexed.resize(pixels);
  // Remapping refines the palette, so it is read after the last one.
  auto remap = [&](float dithering) {
    liq_set_dithering_level(result.get(), dithering);
    if (liq_write_remapped_image(result.get(), image.get(), out.indexed.data(), out.indexed.size()) != LIQ_OK)
      return false;
    const liq_palette* palette = liq_get_palette(result.get());
    out.colors.assign(palette->entries, palette->entries + palette->count);
    out.error = meanError(rgba, out);
    return true;
  };
  if (!remap(0) || (out.error > ditherAbove && !remap(1))) return std::nullopt;
  return out;
}

// The first frame's colours and a transparent index after them, for every
// frame; each colour asked for is mapped to its nearest, remembered in a
// table of fixed size.
struct GlobalPalette {
  std::vector<liq_color> colors;
  int transparent = 0;
  std::unique_ptr<ColorMapObject, MapFree> map;
  double error = 0;  // the first frame's mean square error per channel
  static constexpr std::size_t cacheSize = 1 << 16;
  std::vector<std::uint32_t> keys = std::vector<std::uint32_t>(cacheSize, 0);  // colour | 1 << 24 once filled
  std::vector<GifByteType> found = std::vector<GifByteType>(cacheSize, 0);

  GifByteType nearest(const std::uint8_t* rgb) {
    const std::uint32_t colour = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    const std::size_t slot = (colour * 2654435761u) >> 16;
    if (keys[slot] == (colour | 1u << 24)) return found[slot];
    int best = 0, bestDistance = -1;
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const int d = distance(rgb, colors[i]);
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = int(i);
      }
    }
    keys[slot] = colour | 1u << 24;
    found[slot] = GifByteType(best);
    return GifByteType(best);
  }
};

}  // namespace

struct Writer::State {
  FileSink sink;
  GifWriter writer;
  int width;
  int height;
  bool good;
  bool started = false;  // the screen descriptor is out
  // Each pixel's source colour when it was last written, and the colour it
  // shows since (R, G, B).
  std::vector<std::uint8_t> written, shown;
  std::optional<GlobalPalette> global;
  // Per frame: whether a pixel changed, and its index in the global palette.
  std::vector<std::uint8_t> changed;
  std::vector<GifByteType> mapped;

  State(int fd, int w, int h) : sink{fd, false}, writer(&sink, writeBytes), width(w), height(h) {
    good = writer.get() != nullptr && w > 0 && h > 0 && w <= 0xffff && h <= 0xffff;
  }

  std::size_t at(int x, int y) const { return std::size_t(y) * std::size_t(width) + std::size_t(x); }

  // The screen descriptor, with the global palette once there is one.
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
    dropFramePalette(gif);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
           EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, localMap) == GIF_OK &&
           putPixels(gif, indexed, r.width, r.height) && !sink.failed;
  }

  // Nothing to draw: one transparent pixel holds the frame's time.
  bool putUnchanged(int delay) {
    return putFrame({0, 0, 1, 1}, delay, global->transparent, nullptr, {GifByteType(global->transparent)});
  }

  void remember(std::size_t i, const std::uint8_t* source, const liq_color& c) {
    std::copy(source, source + 3, written.data() + i * 3);
    shown[i * 3] = c.r, shown[i * 3 + 1] = c.g, shown[i * 3 + 2] = c.b;
  }

  // The first frame's palette becomes the global one.
  bool first(const QImage& rgba, int delay) {
    std::optional<Quantised> q = quantise(rgba.constBits(), width, height, 255, firstSpeed);
    if (!q) return false;
    GlobalPalette palette;
    palette.colors = std::move(q->colors);
    palette.transparent = int(palette.colors.size());
    palette.error = q->error;
    int mapSize = 2;
    while (mapSize < palette.transparent + 1) mapSize *= 2;
    palette.map.reset(GifMakeMapObject(mapSize, nullptr));
    if (!palette.map) return false;
    for (int i = 0; i < mapSize; ++i) {
      liq_color c = i < palette.transparent ? palette.colors[std::size_t(i)] : liq_color{0, 0, 0, 255};
      palette.map->Colors[i] = {c.r, c.g, c.b};
    }
    const std::size_t pixels = q->indexed.size();
    written.resize(pixels * 3);
    shown.resize(pixels * 3);
    changed.resize(pixels);
    mapped.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) remember(i, rgba.constBits() + i * 4, palette.colors[q->indexed[i]]);
    global = std::move(palette);
    return start(global->map.get()) &&
           putFrame({0, 0, width, height}, delay, NO_TRANSPARENT_COLOR, nullptr, q->indexed);
  }

  // The rectangle around the pixels marked in `changed`.
  Region bounds() const {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (changed[at(x, y)]) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return right < 0 ? Region{} : Region{left, top, right - left + 1, bottom - top + 1};
  }

  bool next(const QImage& rgba, int delay) {
    const std::uint8_t* bits = rgba.constBits();
    GlobalPalette& palette = *global;
    // What changed in the source, and how near the global palette comes to it.
    double total = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < changed.size(); ++i) {
      const std::uint8_t* p = bits + i * 4;
      const std::uint8_t* was = written.data() + i * 3;
      changed[i] = std::abs(int(p[0]) - was[0]) > changeThreshold || std::abs(int(p[1]) - was[1]) > changeThreshold ||
                   std::abs(int(p[2]) - was[2]) > changeThreshold;
      if (!changed[i]) continue;
      mapped[i] = palette.nearest(p);
      total += distance(p, palette.colors[mapped[i]]);
      ++count;
    }
    if (count == 0) return putUnchanged(delay);

    if (total / double(count) / 3 <= std::max(1.5 * palette.error, faithfulError)) {
      // The global palette holds it. A pixel that would show what it shows
      // already is only remembered.
      for (std::size_t i = 0; i < changed.size(); ++i)
        if (changed[i] && same(shown.data() + i * 3, palette.colors[mapped[i]])) {
          std::copy(bits + i * 4, bits + i * 4 + 3, written.data() + i * 3);
          changed[i] = 0;
        }
      const Region r = bounds();
      if (r.empty()) return putUnchanged(delay);
      std::vector<GifByteType> indexed(std::size_t(r.width) * std::size_t(r.height));
      for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
          const std::size_t i = at(r.left + x, r.top + y);
          indexed[std::size_t(y) * std::size_t(r.width) + std::size_t(x)] =
              changed[i] ? mapped[i] : GifByteType(palette.transparent);
        }
      if (!putFrame(r, delay, palette.transparent, nullptr, indexed)) return false;
      for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x)
          if (changed[at(x, y)]) remember(at(x, y), bits + at(x, y) * 4, palette.colors[mapped[at(x, y)]]);
      return true;
    }

    // Colours the global palette lacks: a palette of this frame's own, for
    // the changed pixels, the others transparent.
    const Region r = bounds();
    std::vector<std::uint8_t> region(std::size_t(r.width) * std::size_t(r.height) * 4);
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const std::size_t i = at(r.left + x, r.top + y);
        std::uint8_t* out = region.data() + (std::size_t(y) * std::size_t(r.width) + std::size_t(x)) * 4;
        std::copy(bits + i * 4, bits + i * 4 + 3, out);
        out[3] = changed[i] ? 255 : 0;
      }
    std::optional<Quantised> local = quantise(region.data(), r.width, r.height, 256, frameSpeed);
    if (!local) return false;
    int transparent = NO_TRANSPARENT_COLOR;
    std::unique_ptr<ColorMapObject, MapFree> map = colorMap(local->colors, transparent);
    if (!map || !putFrame(r, delay, transparent, map.get(), local->indexed)) return false;
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const std::size_t i = at(r.left + x, r.top + y);
        const GifByteType index = local->indexed[std::size_t(y) * std::size_t(r.width) + std::size_t(x)];
        if (changed[i]) remember(i, bits + i * 4, local->colors[index]);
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
  s.good = s.global ? s.next(rgba, delayCentiseconds) : s.first(rgba, delayCentiseconds);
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
