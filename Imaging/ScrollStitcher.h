#pragma once
// Glues the frames of a scrolling capture into one tall image, appending only
// the rows each frame newly reveals. Rows that stay put at the top (a
// toolbar) and at the bottom (a status bar) are kept once: the first frame's
// header at the top, the latest frame's footer at the bottom.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

#include "Core/Capture/ScrollStep.h"

namespace pictrove {

class ScrollStitcher {
 public:
  // The stitched pixels never take more than this, whatever the row limit.
  static constexpr std::size_t defaultMaximumBytes = std::size_t{128} << 20;

  // Nothing when the first frame has no pixels. The height limit is raised to
  // the frame's height and lowered to what `maximumBytes` holds at this width
  // (never below one frame); the ignored columns are clamped to 0 … width − 1.
  static std::optional<ScrollStitcher> make(const QImage& first, int maximumHeight, int ignoredRightColumns,
                                            std::size_t maximumBytes = defaultMaximumBytes);

  ScrollStep add(const QImage& frame);

  // The image stitched so far: RGBA with premultiplied alpha, in sRGB.
  std::optional<QImage> image() const;

  int width() const { return width_; }
  int frameHeight() const { return frameHeight_; }
  int maximumHeight() const { return maximumHeight_; }
  int ignoredRightColumns() const { return ignoredRightColumns_; }
  int height() const { return height_; }
  bool isFull() const { return isFull_; }

 private:
  ScrollStitcher() = default;

  std::vector<std::uint64_t> rowHashes(const std::uint8_t* pixels) const;

  int width_ = 0;
  int frameHeight_ = 0;
  int maximumHeight_ = 0;
  int ignoredRightColumns_ = 0;
  int height_ = 0;
  bool isFull_ = false;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint64_t> referenceRows_;
};

}  // namespace pictrove
