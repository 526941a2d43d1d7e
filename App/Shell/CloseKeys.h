#pragma once
// Esc and Ctrl+W close a window as its close button does, on every desktop:
// for windows that hold no document and ask no question. A key a control
// takes for itself (a shortcut being recorded) never reaches them.
class QWidget;

namespace pictrove::CloseKeys {

void install(QWidget& window);

}  // namespace pictrove::CloseKeys
