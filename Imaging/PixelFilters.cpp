/*
 * Softens an image in place, either with three box blurs in a row or by filling squares with their
 * mean colour. Both first convert to premultiplied RGBA, so that averaging weighs each pixel's
 * colour by its alpha. The two blurs share one routine and differ only in the first channel they
 * touch. Their lines are spread over threads, rows before columns, while pixellation runs on the
 * calling thread.
 */
#include "Imaging/PixelFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Core/Base/Parallel.h"

namespace pictrove::PixelFilters {

namespace {

// Widths of three boxes whose repeated blur approximates the Gaussian.
std::array<int, 3> boxWidths(double sigma) {
  // Widths stay odd so that a box has a centre pixel. For sigma 2, ideal is 4.12, lower drops from
  // 4 to 3 and upper is 5; idealCount 1.5 rounds to 2, giving 3, 3 and 5. A small sigma such as
  // 0.3 gives three widths of 1, which change nothing.
  const int n = 3;
  double ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  int upper = lower + 2;
  double idealCount = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
  int count = static_cast<int>(std::lround(idealCount));
  return {0 < count ? lower : upper, 1 < count ? lower : upper, 2 < count ? lower : upper};
}

// One box pass along a line of `length` pixels `step` bytes apart, edges
// repeated, over channels `first` to 3.
void boxLine(std::uint8_t* line, int length, std::ptrdiff_t step, int radius, int first,
             std::vector<std::uint8_t>& scratch) {
  if (radius < 1 || length < 1) return;
  // The line is overwritten as it goes, but the window still has to subtract original values
  // behind it, so they are read from this copy.
  scratch.resize(static_cast<std::size_t>(length) * 4);
  for (int i = 0; i < length; ++i)
    for (int c = first; c < 4; ++c) scratch[static_cast<std::size_t>(i) * 4 + c] = line[i * step + c];
  const int width = 2 * radius + 1;
  auto at = [&](int i, int c) { return scratch[static_cast<std::size_t>(std::clamp(i, 0, length - 1)) * 4 + c]; };
  for (int c = first; c < 4; ++c) {
    // The running sum makes the cost per pixel independent of the radius. With radius 2, moving
    // from pixel 0 to 1 adds pixel 3 and drops pixel -2, which the clamp reads as pixel 0.
    std::uint32_t sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i, c);
    for (int i = 0; i < length; ++i) {
      line[i * step + c] = static_cast<std::uint8_t>((sum + width / 2) / width);
      sum += at(i + radius + 1, c);
      sum -= at(i - radius, c);
    }
  }
}

void blurChannels(QImage& image, double sigma, int first) {
  if (image.isNull() || !(sigma > 0)) return;
  image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const int w = image.width(), h = image.height();
  // Asking for writable bits detaches a shared image, so it is done once here, before the threads
  // write through the pointer.
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // Lines of one pass are independent, so each thread takes a run of them.
  auto lines = [](int count, const std::function<void(int, std::vector<std::uint8_t>&)>& line) {
    const std::size_t chunks = std::min<std::size_t>(Parallel::threadCount() * 4, std::max(1, count / 32));
    // Rounded up so that no line is left over, which can leave the last run empty: 2049 lines in
    // 64 runs make 33 each, and run 63 would start at 2079.
    const int each = static_cast<int>((static_cast<std::size_t>(count) + chunks - 1) / chunks);
    Parallel::forEach(chunks, [&](std::size_t index) {
      std::vector<std::uint8_t> scratch;
      for (int i = static_cast<int>(index) * each, end = std::min(count, i + each); i < end; ++i) line(i, scratch);
    });
  };
  for (int width : boxWidths(sigma)) {
    int radius = (width - 1) / 2;
    // The column pass reads what the row pass wrote, so all rows must be done before it starts.
    lines(h, [&](int y, std::vector<std::uint8_t>& scratch) { boxLine(bits + y * stride, w, 4, radius, first, scratch); });
    lines(w, [&](int x, std::vector<std::uint8_t>& scratch) {
      boxLine(bits + x * 4, h, stride, radius, first, scratch);
    });
  }
}

}  // namespace

void blur(QImage& image, double sigma) { blurChannels(image, sigma, 0); }

void blurBlack(QImage& image, double sigma) { blurChannels(image, sigma, 3); }

void pixelate(QImage& image, int block) {
  if (image.isNull() || block < 1) return;
  image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const int w = image.width(), h = image.height();
  for (int top = 0; top < h; top += block)
    for (int left = 0; left < w; left += block) {
      // Squares at the right and bottom edges are cut to the image and divided by their own pixel
      // count.
      const int bottom = std::min(h, top + block), right = std::min(w, left + block);
      std::array<std::uint64_t, 4> sum{};
      for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = image.constScanLine(y);
        for (int x = left; x < right; ++x)
          for (int c = 0; c < 4; ++c) sum[c] += row[x * 4 + c];
      }
      const std::uint64_t count = static_cast<std::uint64_t>(bottom - top) * static_cast<std::uint64_t>(right - left);
      std::array<std::uint8_t, 4> mean;
      // Adding half the count rounds to nearest: 10 and 11 sum to 21, and (21 + 1) / 2 gives 11.
      for (int c = 0; c < 4; ++c) mean[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
      for (int y = top; y < bottom; ++y) {
        std::uint8_t* row = image.scanLine(y);
        for (int x = left; x < right; ++x) std::copy(mean.begin(), mean.end(), row + x * 4);
      }
    }
}

}  // namespace pictrove::PixelFilters
