#pragma once
// Small pixel operations on captured images: cropping, padding, thumbnails.
// Rectangles are in image pixels, origin top left. Nothing is returned when a
// result cannot be made; nothing throws.
#include <filesystem>
#include <optional>

#include <QColor>
#include <QColorSpace>
#include <QImage>

#include "Core/Base/Geometry.h"

namespace pictrove::ImageCompositing {

// The pixels of the rectangle grown outwards to whole pixels and clipped to
// the image, sharing the source's memory; nothing when less than a pixel is left.
std::optional<QImage> crop(const QImage& image, const Rect& rect);

// A border of `padding` pixels, filled with `background` or left transparent.
// A padding below 1 gives the source itself.
std::optional<QImage> pad(const QImage& image, int padding, std::optional<QColor> background);

// Scaled so that its longer side is `maxPixels`; the source itself when it
// already fits.
std::optional<QImage> thumbnail(const QImage& image, int maxPixels);

// A thumbnail decoded from the full image of a file, orientation applied.
std::optional<QImage> thumbnail(const std::filesystem::path& file, int maxPixels);

// The image's own colour space when it is an RGB one, otherwise sRGB.
QColorSpace workingColorSpace(const QImage& image);

// A new transparent bitmap, 8 bits per component with premultiplied alpha,
// in `like`'s colour space or sRGB.
QImage newBitmap(int width, int height, const QImage& like);

// The image scaled to `size` over `underlay` and cut along a rounded
// rectangle of that size with smooth edges; transparent outside it.
QImage roundedCut(const QImage& image, QSize size, double radius, QColor underlay);

// A new image of 32-bit pixels, uninitialised. Large ones sit on huge pages
// where the system offers them: the first touch of a 4K canvas page by page
// costs more than drawing it.
QImage largeImage(int width, int height, QImage::Format format);

// True when every pixel of `image` is opaque; RGB32 always is, whatever its
// unused byte holds.
bool isOpaque(const QImage& image);
// Copies an opaque image into `target`, RGBA with premultiplied alpha, at
// `origin`, pixel for pixel; `target` must hold it.
void copyOpaque(const QImage& image, QImage& target, QPoint origin);

// Whole pixels covering `rect`, clipped to (0, 0, width, height); nothing
// when less than a pixel wide or high is left.
std::optional<QRect> integralClip(const Rect& rect, int width, int height);

}  // namespace pictrove::ImageCompositing
