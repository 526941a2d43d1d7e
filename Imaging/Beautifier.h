#pragma once
// Renders a capture as a presentation image: rounded corners and a soft
// shadow, on a canvas with padding and a background, at the size the
// beautify layout decides.
#include <optional>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "Core/Beautify/BeautifyBackground.h"
#include "Core/Beautify/BeautifyStyle.h"

namespace pictrove::Beautifier {

struct Beautified {
  QImage image;
  double scale = 1;  // the output's pixels per point
};

// Nothing when the layout's canvas has no pixels or no bitmap can be made.
// With `opaqueFill`, white lies under everything, transparent areas of the
// capture included.
std::optional<Beautified> render(const QImage& capture, double scale, const BeautifyStyle& style,
                                 const std::optional<QImage>& wallpaper, bool opaqueFill);

// Paints the background into `rect`: a colour, a diagonal gradient from the
// top-left to the bottom-right corner, nothing, or the wallpaper filling the
// rectangle (the first preset gradient without one).
void drawBackground(const BeautifyBackground& background, const std::optional<QImage>& wallpaper, const QRectF& rect,
                    QPainter& painter);

}  // namespace pictrove::Beautifier
