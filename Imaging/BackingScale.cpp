/*
 * Turns an image's dots per metre into a whole scale factor of at least 1; a file that can't be
 * loaded counts as 1.
 */
#include "Imaging/BackingScale.h"

#include <algorithm>

#include "Core/Base/Rounding.h"
#include "Imaging/ImageExporter.h"

namespace pictrove::BackingScale {

double of(const QImage& image) {
  if (image.dotsPerMeterX() <= 0) return 1;
  // 5669 dots per metre are 143.99 dpi, which gives 2; 96 dpi gives 1.33, rounded to 1.
  double dpi = image.dotsPerMeterX() * 0.0254;
  return std::max<double>(1, double(Rounding::roundedInt(dpi / 72)));
}

double of(const std::filesystem::path& imageFile) {
  auto image = ImageExporter::load(imageFile);
  return image ? of(*image) : 1;
}

}  // namespace pictrove::BackingScale
