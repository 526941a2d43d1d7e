#pragma once
// Whether the panel that holds the tray icon is dark, so that the icon is
// drawn to be seen on it.
#include <optional>

namespace pictrove::TrayPanel {

// KDE Plasma's panel as its settings say (the Plasma theme, else the colour
// scheme it follows); none where the desktop isn't Plasma (`onPlasma` false).
std::optional<bool> dark(bool onPlasma);

}  // namespace pictrove::TrayPanel
