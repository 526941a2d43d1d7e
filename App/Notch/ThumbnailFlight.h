#pragma once
#include <functional>

#include <QImage>
#include <QRect>

namespace pictrove::ThumbnailFlight {

// Flies the image from one window-system rectangle to another in a window
// that takes no clicks; `landed` runs once, just before the window goes.
void fly(const QImage& image, const QRect& from, const QRect& to, std::function<void()> landed);

}  // namespace pictrove::ThumbnailFlight
