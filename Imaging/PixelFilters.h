#pragma once
// Blur and pixellation of whole images, each edge pixel repeated outwards so
// that the border sees only the image's own colours.
#include <QImage>

namespace pictrove::PixelFilters {

// A Gaussian blur of standard deviation `sigma`, as three box blurs. The
// image is converted to RGBA with premultiplied alpha.
void blur(QImage& image, double sigma);
// The same for a shape in black (colour channels all 0), of which only the
// alpha channel can change: a quarter of the work.
void blurBlack(QImage& image, double sigma);

// Squares of `block` pixels from the top-left corner, each filled with the
// average of its pixels. The image is converted to RGBA with premultiplied alpha.
void pixelate(QImage& image, int block);

}  // namespace pictrove::PixelFilters
