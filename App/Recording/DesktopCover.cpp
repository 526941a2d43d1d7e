/*
 * Makes a window that shows a display's desktop picture beneath the ordinary windows. The picture
 * comes either from the screen backend, through ofRoot, or from the desktop's settings, where
 * readWallpaper finds, decodes and scales it and of then builds the window. readWallpaper creates
 * no widget, which lets it run on another thread. Scaling and painting both take their size from
 * placed, so the two agree.
 */
#include "App/Recording/DesktopCover.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "App/Capture/ScreenPlacement.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Environment.h"
#include "Platform/Linux/DesktopSettings/DesktopWallpaperReader.h"
#include "Platform/Linux/DesktopSettings/GnomeSettings.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

std::optional<QString> gnomeBackground(const char* key) {
  auto value = GnomeSettings::text("org.gnome.desktop.background", key);
  if (!value) return std::nullopt;
  return QString::fromStdString(*value);
}

}  // namespace

// Gives the picture's rectangle in the area's own coordinates, centred unless tiled. A 4000 x 3000
// picture on 1920 x 1080 becomes 1440 x 1080 at 240,0 for fit, and 1920 x 1440 at 0,-180 for fill,
// where the negative start lets the excess fall off both edges. An empty picture or area yields
// the whole area.
QRectF DesktopCover::placed(QSizeF picture, QSizeF area, WallpaperPlacement placement) {
  if (picture.isEmpty() || area.isEmpty()) return {QPointF(0, 0), area};
  QSizeF size = area;
  switch (placement) {
    case WallpaperPlacement::stretch: break;
    case WallpaperPlacement::center: size = picture; break;
    // Tiles start at the top left corner, so this returns before the centring below.
    case WallpaperPlacement::tile: return {QPointF(0, 0), picture};
    case WallpaperPlacement::fit: size = picture.scaled(area, Qt::KeepAspectRatio); break;
    case WallpaperPlacement::fill: size = picture.scaled(area, Qt::KeepAspectRatioByExpanding); break;
  }
  return {QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
}

DesktopCover* DesktopCover::ofRoot(ScreenBackend& screen, const DisplayInfo& display) {
  auto root = screen.desktopPicture(display);
  // The caller has to handle null here. A cover that is returned has no parent widget, so the
  // caller must also see to its deletion.
  if (!root) return nullptr;
  return new DesktopCover(ScreenPlacement::screenRect(display.frame, screen.primaryScreenRect()), *root,
                          WallpaperPlacement::stretch, Qt::black);
}

DesktopCover* DesktopCover::of(const QRect& frame, Wallpaper wallpaper) {
  return new DesktopCover(frame, std::move(wallpaper.picture), wallpaper.placement, wallpaper.fill);
}

std::optional<DesktopCover::Wallpaper> DesktopCover::readWallpaper(const DesktopNames& desktop,
                                                                   const Environment& environment, QSize area,
                                                                   double scale) {
  std::optional<DesktopWallpaper> wallpaper = DesktopWallpaperReader::current(desktop, environment);
  // No wallpaper, no picture file or a file that can't be decoded all end in an empty result, not
  // in a plain coloured cover.
  if (!wallpaper) return std::nullopt;
  std::optional<std::filesystem::path> file = DesktopWallpaperReader::pictureFile(wallpaper->picture);
  if (!file) return std::nullopt;
  QImageReader reader(QString::fromStdString(file->string()));
  // Applies the orientation stored in the file, so a turned photo already has its final width and
  // height when it is placed.
  reader.setAutoTransform(true);
  QImage picture = reader.read();
  if (picture.isNull()) return std::nullopt;
  // A desktop picture is often several times the screen's size: scaled once
  // here rather than at every paint. A centred or tiled one keeps its pixels.
  if (wallpaper->placement != WallpaperPlacement::center && wallpaper->placement != WallpaperPlacement::tile &&
      !area.isEmpty() && scale > 0) {
    // The placed size is in unscaled units, and the scale turns it into pixels: 1920 x 1440 at
    // scale 2 is stored as 3840 x 2880. The pixel ratio set afterwards makes the image report 1920
    // x 1440 again, so paintEvent works out the same rectangle.
    const QSizeF shown = placed(picture.size(), area, wallpaper->placement).size();
    picture = picture.scaled((shown * scale).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(scale);
  }
  // GNOME's shading colour fills around a picture that doesn't cover the screen.
  QColor fill(gnomeBackground("primary-color").value_or(QStringLiteral("#000000")));
  // A colour setting that can't be parsed falls back to black.
  return Wallpaper{std::move(picture), wallpaper->placement, fill.isValid() ? fill : QColor(Qt::black)};
}

DesktopCover::DesktopCover(const QRect& frame, QImage picture, WallpaperPlacement placement, QColor fill)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus),
      picture_(std::move(picture)),
      placement_(placement),
      fill_(fill) {
  setWindowTitle(QStringLiteral("Pictrove Desktop Cover"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
  // It belongs in the recording, so it stays while our other windows hide.
  setProperty("pictroveShowsWhileRecording", true);
  setGeometry(frame);
}

void DesktopCover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The colour goes down first, so it shows in the margins of a fitted or centred picture and
  // through transparent parts.
  painter.fillRect(rect(), fill_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (placement_ == WallpaperPlacement::tile) painter.drawTiledPixmap(rect(), QPixmap::fromImage(picture_));
  else painter.drawImage(placed(picture_.deviceIndependentSize(), size(), placement_), picture_);
}

}  // namespace pictrove
