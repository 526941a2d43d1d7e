#pragma once
class QWidget;

namespace pictrove::RoundedWindowShape {

// Cuts a window to a rounded rectangle of its size. Without a compositor
// nothing shows through a window, so corners it leaves unpainted would be
// black: this takes them out of the window instead. Called again whenever
// the window is resized.
void apply(QWidget& window, int radius);

}  // namespace pictrove::RoundedWindowShape
