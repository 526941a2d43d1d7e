#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// The outputs of a Wayland desktop as Qt lists them (logical pixels, origin
// at the top-left of the whole layout, y down) turned into displays, and each
// display's part of a still the desktop took of the whole layout: portals
// hand out one picture for every output together.
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

struct Output {
  std::string name;   // the connector, "HDMI-1"
  QRect geometry;     // logical pixels
  double scale = 1;   // device pixels per logical pixel
};

namespace OutputLayout {

// Primary first; `primary` indexes `outputs`. Frames in global points (origin
// at the primary display's bottom-left, y up), ids steady for a connector.
std::vector<DisplayInfo> displays(const std::vector<Output>& outputs, std::size_t primary);

// The primary output's geometry, where our windows' coordinates start.
QRect primaryRect(const std::vector<Output>& outputs, std::size_t primary);

// The pixels of `display` in a still of the whole layout, and how many of
// them make a point; none when the still doesn't cover the display.
struct Part {
  QRect pixels;
  double scale = 1;
};
std::optional<Part> part(const std::vector<Output>& outputs, const DisplayInfo& display, QSize still);

// The output showing the middle of `area` (logical pixels, as the outputs'
// geometry); none when no output does.
std::optional<std::size_t> holding(const std::vector<Output>& outputs, const QRect& area);

// The pixels of `area` in a picture of the whole of `output` that is
// `picture` big (a screen stream of that output), clipped to the picture.
QRect pixelsIn(const Output& output, const QRect& area, QSize picture);

}  // namespace OutputLayout
}  // namespace pictrove
