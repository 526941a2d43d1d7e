#pragma once
// Stills from the desktop's Screenshot portal. The portal writes a PNG file
// and answers with its address: the file is read and removed off the GUI
// thread, and never left behind, whatever its contents.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <QImage>
#include <QObject>

#include "Platform/CaptureError.h"

namespace pictrove {

class PortalScreenshot final : public QObject {
 public:
  struct Result {
    std::optional<QImage> image;
    std::optional<CaptureError> error;
    bool cancelled = false;  // the person closed the desktop's own picker
  };

  explicit PortalScreenshot(QObject* parent = nullptr) : QObject(parent) {}

  // A still of every output; with `interactive` the desktop lets the person
  // choose (a window, an area) first. `done` runs on the GUI thread, unless
  // this goes first.
  void take(bool interactive, std::function<void(Result)> done);

  // The picture at `uri` (a file: address), which is then removed. A link is
  // neither read nor removed. The sentence why when there is no picture.
  static std::variant<QImage, std::string> readAndRemove(const QString& uri);
};

}  // namespace pictrove
