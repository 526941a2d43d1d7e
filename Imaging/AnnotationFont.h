#pragma once
// The annotation font, bold DejaVu Sans, so that text lays out the same on
// every machine. Sizes are pixels of the image drawn into; painting and
// measuring both go through a 72-dpi device, where a point is a pixel.
#include <QFont>
#include <QImage>

#include "Core/Annotation/TextMeasurer.h"

namespace pictrove {

class AnnotationFont final : public TextMeasurer {
 public:
  static QFont font(double size);
  static double capHeight(double size);

  // Makes `image` a 72-dpi device so that fonts set on a painter over it
  // draw at their size in pixels; answers the resolution it had, for
  // `restoreResolution`.
  static QSize useAsDevice(QImage& image);
  static void restoreResolution(QImage& image, QSize dotsPerMeter);

  FontMetrics metrics(double fontSize) const override;
  double lineWidth(std::string_view line, double fontSize) const override;
};

}  // namespace pictrove
