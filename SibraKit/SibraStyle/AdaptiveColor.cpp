/*
 * Judges the appearance by comparing the lightness of the palette's text and window colours; equal
 * lightness counts as light.
 */
#include "SibraKit/SibraStyle/AdaptiveColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace pictrove {

bool isDarkAppearance() {
  QPalette palette = QGuiApplication::palette();
  return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

QColor AdaptiveColor::current() const { return resolved(isDarkAppearance()); }

}  // namespace pictrove
