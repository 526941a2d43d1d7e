#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// Pictures of single outputs, as a compositor copies them into shared memory,
// put together into one still of the whole layout: the form the Screenshot
// portal hands out, which OutputLayout::part then cuts.
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Wayland/OutputLayout.h"

namespace pictrove::OutputPictures {

// A copy of shared-memory pixels in one of the wl_shm formats of 8-bit
// channels (the alpha, if any, ignored: a screen is opaque), rows turned
// the right way up when `yInvert`; none for another format or a buffer too
// small for its size.
std::optional<QImage> fromShm(const void* data, std::size_t size, std::uint32_t format, int width, int height,
                              int stride, bool yInvert);

// Sets the fourth byte of every 32-bit pixel, where these formats keep the
// alpha or nothing, to opaque, as Qt's formats without alpha expect.
void setOpaque(void* pixels, int width, int height, int stride);

// One output's picture and the connector it shows ("HDMI-1"); the name may
// be empty when the compositor gives none.
struct Piece {
  std::string name;
  QImage image;
};

// The still of `layout` (Qt's outputs, logical pixels) at the scale of its
// densest output, each piece where its output lies. The sentence why when a
// piece can't be placed: an output of the layout without a picture, or
// nameless pieces of several outputs.
std::variant<QImage, std::string> compose(const std::vector<Output>& layout, std::vector<Piece> pieces);

}  // namespace pictrove::OutputPictures
