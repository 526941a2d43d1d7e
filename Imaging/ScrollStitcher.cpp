#include "Imaging/ScrollStitcher.h"

#include <algorithm>
#include <cstring>

#include <QColorSpace>

#include "Imaging/ScrollOverlap.h"

namespace pictrove {

namespace {

// The frame redrawn as RGBA with premultiplied alpha in sRGB, rows without
// gaps; nothing for a frame without pixels.
std::optional<QImage> redrawn(const QImage& frame) {
  if (frame.isNull() || frame.width() < 1 || frame.height() < 1) return std::nullopt;
  QImage image = frame;
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
    image = image.convertedToColorSpace(QColorSpace::SRgb);
  image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(image.width()) * 4) return std::nullopt;
  return image;
}

}  // namespace

std::vector<std::uint64_t> ScrollStitcher::rowHashes(const std::uint8_t* pixels) const {
  // FNV-1a over the leftmost pixels of each row, every byte shifted right by
  // two so that noise within a block of four levels passes as equal.
  const std::size_t hashed = 4 * static_cast<std::size_t>(std::max(1, width_ - ignoredRightColumns_));
  const std::size_t stride = 4 * static_cast<std::size_t>(width_);
  std::vector<std::uint64_t> hashes(static_cast<std::size_t>(frameHeight_));
  for (int y = 0; y < frameHeight_; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < hashed; ++i) hash = (hash ^ static_cast<std::uint64_t>(row[i] >> 2)) * 0x100000001b3ull;
    hashes[static_cast<std::size_t>(y)] = hash;
  }
  return hashes;
}

std::optional<ScrollStitcher> ScrollStitcher::make(const QImage& first, int maximumHeight, int ignoredRightColumns,
                                                   std::size_t maximumBytes) {
  auto frame = redrawn(first);
  if (!frame) return std::nullopt;
  ScrollStitcher s;
  s.width_ = frame->width();
  s.frameHeight_ = frame->height();
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(s.width_);
  const auto rowsInBudget = static_cast<long long>(maximumBytes / rowBytes);
  s.maximumHeight_ = std::max(s.frameHeight_, static_cast<int>(std::min<long long>(maximumHeight, rowsInBudget)));
  s.ignoredRightColumns_ = std::clamp(ignoredRightColumns, 0, s.width_ - 1);
  s.height_ = s.frameHeight_;
  // The whole allowance up front: rows are then appended without the buffer
  // ever being moved, and pages are only taken as rows arrive.
  s.pixels_.reserve(rowBytes * static_cast<std::size_t>(s.maximumHeight_));
  s.pixels_.assign(frame->constBits(), frame->constBits() + rowBytes * static_cast<std::size_t>(s.frameHeight_));
  s.referenceRows_ = s.rowHashes(frame->constBits());
  return s;
}

ScrollStep ScrollStitcher::add(const QImage& next) {
  if (isFull_) return ScrollStep::reachedMaximum();
  if (next.width() != width_ || next.height() != frameHeight_) return ScrollStep::noOverlap();
  auto frame = redrawn(next);
  if (!frame) return ScrollStep::noOverlap();
  auto hashes = rowHashes(frame->constBits());
  auto result = ScrollOverlap::match(referenceRows_, hashes);
  if (result.kind == ScrollOverlap::Result::Kind::unchanged) return ScrollStep::unchanged();
  if (result.kind == ScrollOverlap::Result::Kind::noOverlap) return ScrollStep::noOverlap();

  const auto [offset, header, footer] = result.shift;
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(width_);
  height_ -= footer;  // the old footer gives way to the new one
  const int room = maximumHeight_ - height_, wanted = offset + footer, n = std::min(wanted, room);
  pixels_.resize(rowBytes * static_cast<std::size_t>(height_));
  const std::uint8_t* from = frame->constBits() + rowBytes * static_cast<std::size_t>(frameHeight_ - footer - offset);
  pixels_.insert(pixels_.end(), from, from + rowBytes * static_cast<std::size_t>(n));
  height_ += n;
  referenceRows_ = std::move(hashes);
  if (room < wanted || height_ >= maximumHeight_) {
    isFull_ = true;
    return ScrollStep::reachedMaximum();
  }
  return ScrollStep::appended(offset);
}

std::optional<QImage> ScrollStitcher::image() const {
  if (width_ < 1 || height_ < 1) return std::nullopt;
  QImage out(width_, height_, QImage::Format_RGBA8888_Premultiplied);
  if (out.isNull()) return std::nullopt;
  std::memcpy(out.bits(), pixels_.data(), pixels_.size());
  out.setColorSpace(QColorSpace::SRgb);
  return out;
}

}  // namespace pictrove
