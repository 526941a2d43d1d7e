#pragma once
// Part of the ScreenBackend (Platform/ScreenBackend.h) of Wayland desktops.
// Stills from the desktop's Screenshot portal. The portal writes a PNG file
// and answers with its address: the file is read and removed off the GUI
// thread, and never left behind, whatever its contents. Only a file the
// portal could have written for this request is touched: a fresh regular file
// of ours in one of the folders portals write their stills to.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QImage>
#include <QObject>

#include "Core/Capture/CaptureError.h"
#include "Platform/Wayland/Portals/PortalRequest.h"

namespace pictrove {

class PortalScreenshot final : public QObject {
 public:
  struct Result {
    std::optional<QImage> image;
    std::optional<CaptureError> error;
    bool cancelled = false;  // the person closed the desktop's own picker
  };

  // Where a still of one request can be: in one of the folders the
  // desktop's portals write to, or in a folder inside `pictures`, and no
  // older than the request.
  struct Place {
    std::vector<std::filesystem::path> folders;
    std::filesystem::path pictures;
    std::chrono::system_clock::time_point since;
  };

  // `wait`: how long a request may go unanswered while the desktop may be
  // asking the person; `unasked`: once it is known to ask nobody (a still
  // without a picker, which the person allowed before).
  explicit PortalScreenshot(QObject* parent = nullptr, std::chrono::milliseconds wait = PortalRequest::patience,
                            std::chrono::milliseconds unasked = PortalRequest::unasked)
      : QObject(parent), wait_(wait), unasked_(unasked) {}

  // A still of every output; with `interactive` the desktop lets the person
  // choose (a window, an area) first. `done` runs on the GUI thread, unless
  // this goes first.
  void take(bool interactive, std::function<void(Result)> done);

  // The folders the portals write stills to, for a request made at `since`:
  // the person's pictures folder and the folders in it (GNOME's
  // "Screenshots", in the person's language), the home folder, and the
  // temporary folders. Reads the person's folder settings from disk.
  static Place stillPlace(std::chrono::system_clock::time_point since);

  // The picture at `uri` (a file: address) when it is a still of `place`,
  // which is then removed. Anything else (a link, another file, one older
  // than the request, one elsewhere) is neither read nor removed. The
  // sentence why when there is no picture.
  static std::variant<QImage, std::string> readAndRemove(const QString& uri, const Place& place);

 private:
  std::chrono::milliseconds wait_;
  std::chrono::milliseconds unasked_;
};

}  // namespace pictrove
