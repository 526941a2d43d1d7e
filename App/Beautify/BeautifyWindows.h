#pragma once
// The open Beautify windows, kept until they are closed.
#include <string>

#include <QImage>

namespace pictrove {

class BeautifyService;
class BeautifyPanel;

namespace BeautifyWindows {

// A new window on the image each time; closed windows are dropped at the next call.
BeautifyPanel* show(const QImage& image, double scale, const std::string& baseName, BeautifyService& beautify);

}  // namespace BeautifyWindows
}  // namespace pictrove
