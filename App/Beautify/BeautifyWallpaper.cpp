/*
 * Finds the desktop picture and keeps its longer side within the limit. GNOME's setting is asked
 * first, and once it holds any text its answer is final: an unreadable file gives nothing and does
 * not lead on to the root window.
 */
#include "App/Beautify/BeautifyWallpaper.h"

#include <QImageReader>
#include <QUrl>

#include "Core/Capture/CaptureGeometry.h"
#include "Platform/Linux/DesktopSettings/GnomeSettings.h"
#include "Platform/ScreenBackend.h"

namespace pictrove::BeautifyWallpaper {

namespace {

QImage limited(QImage image) {
  if (std::max(image.width(), image.height()) <= maximumSide) return image;
  return image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

std::optional<QImage> read(const QString& file) {
  QImageReader reader(file);
  reader.setAutoTransform(true);
  // The size comes from the header before any rotation; fitting into a square makes that harmless.
  // An 8192 by 4096 picture is decoded at 4096 by 2048.
  QSize size = reader.size();
  // Decoding a huge picture small is cheaper than scaling it afterwards.
  if (size.isValid() && std::max(size.width(), size.height()) > maximumSide)
    reader.setScaledSize(size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Catches pictures whose size the header didn't tell, which were decoded in full.
  return limited(std::move(image));
}

std::optional<QImage> current(ScreenBackend& screen) {
  // Where GNOME's settings exist they name the picture, readable or not.
  if (auto uri = GnomeSettings::text("org.gnome.desktop.background", "picture-uri"); uri && !uri->empty()) {
    QUrl url(QString::fromStdString(*uri));
    // A bare path has no scheme and is taken as it stands; a remote address becomes an empty name.
    QString file = url.isLocalFile() ? url.toLocalFile() : (url.scheme().isEmpty() ? url.toString() : QString());
    if (file.isEmpty()) return std::nullopt;
    return read(file);
  }
  std::optional<DisplayInfo> display = CaptureGeometry::display(screen.pointerLocation(), screen.displays());
  if (!display) return std::nullopt;
  std::optional<QImage> root = screen.desktopPicture(*display);
  if (!root || root->isNull()) return std::nullopt;
  return limited(std::move(*root));
}

}  // namespace pictrove::BeautifyWallpaper
