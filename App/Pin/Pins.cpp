/*
 * Turns images into pinned windows and owns them in one list. A capture's file is loaded first and
 * then goes the same way as a ready image, and each window leaves the list through its own close
 * callback.
 */
#include "App/Pin/Pins.h"

#include <QCursor>
#include <QPointer>
#include <QWindow>

#include "App/Pin/PinPanel.h"
#include "Core/Base/FilePath.h"
#include "Imaging/ImageExporter.h"
#include "Platform/OwnWindows.h"

namespace pictrove {

Pins::Pins(OwnWindows& windows) : windows_(windows) {}
Pins::~Pins() = default;

void Pins::pin(const QImage& image, double scale, const std::string& title) {
  if (image.isNull()) return;
  // A scale of zero or less counts as 1.
  auto panel = std::make_unique<PinPanel>(image, scale <= 0 ? 1 : scale, QString::fromStdString(title));
  PinPanel* raw = panel.get();
  QPointer<PinPanel> weak(raw);
  raw->onShown = [this, weak] {
    if (weak && weak->windowHandle() != nullptr) windows_.showOnAllDesktops(*weak->windowHandle());
  };
  raw->onClose = [this, weak] {
    for (auto it = panels_.begin(); it != panels_.end(); ++it)
      if (it->get() == weak.data()) {
        // Released once the close has run its course.
        it->release()->deleteLater();
        panels_.erase(it);
        return;
      }
  };
  // Both callbacks are set and the list holds the panel before it shows, so a close finds its
  // entry from the start.
  panels_.push_back(std::move(panel));
  raw->zoomToFit(QCursor::pos());
  raw->show();
  raw->raise();
  raw->activateWindow();
}

void Pins::pin(const CaptureItem& item) {
  if (item.kind == CaptureKind::recording) return;
  std::optional<QImage> image = ImageExporter::load(item.url);
  if (!image) return;
  pin(*image, item.scale, FilePath::stem(item.url.filename().string()));
}

}  // namespace pictrove
