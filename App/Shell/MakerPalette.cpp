/*
 * Tells a dark appearance from a light one by comparing the lightness of the palette's text and
 * window colours; equal values count as light.
 */
#include "App/Shell/MakerPalette.h"

#include <QGuiApplication>
#include <QPalette>

namespace pictrove {

bool MakerPalette::isDarkAppearance() {
  QPalette palette = QGuiApplication::palette();
  return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

QColor AdaptiveColor::current() const { return resolved(MakerPalette::isDarkAppearance()); }

}  // namespace pictrove
