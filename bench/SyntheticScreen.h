#pragma once
#include <QImage>
#include <QStringList>

namespace pictrove::bench {

// A 3840 × 2160 screen at scale 2 as a capture would show it: a gradient
// desktop, a menu bar, overlapping windows with prose, code and tables, a
// chart and a dock. Some lines hold an e-mail address, a card number and keys.
QImage syntheticScreen();

// The same windows over a photo as the wallpaper, scaled to any size (at
// 1920 × 1080 as a screen at scale 1 would show them). `text`, when given,
// gets every line of text drawn, in the order drawn.
QImage syntheticDesktop(int width, int height, QStringList* text = nullptr);

// The words drawn as prose, for checking what recognition finds.
QStringList proseWords();

}  // namespace pictrove::bench
