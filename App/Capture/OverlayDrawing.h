#pragma once
// What every picker draws with: the label style and the two outlines.
#include <QColor>
#include <QFont>
#include <QPainterPath>

class QPainter;

namespace pictrove::OverlayDrawing {

// Overlays always use the dark appearance.
QColor ink();
QColor accent();
QColor canvas();

// 3 points of black at 35 %, then 1 point of white.
void strokeHairline(QPainter& painter, const QPainterPath& path);
// 4 points of black at 35 %, then 2 points of the accent colour.
void strokeAccent(QPainter& painter, const QPainterPath& path);

// The system font at a size in points (one point per pixel here) and weight.
QFont font(double size, QFont::Weight weight);

}  // namespace pictrove::OverlayDrawing
