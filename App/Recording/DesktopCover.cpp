#include "App/Recording/DesktopCover.h"

#include <QPainter>
#include <QUrl>

#include "App/Capture/ScreenPlacement.h"
#include "Core/Capture/DisplayInfo.h"
#include "Platform/GnomeSettings.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

// One GNOME background setting.
std::optional<QString> gnomeSetting(const char* key) {
  auto value = GnomeSettings::text("org.gnome.desktop.background", key);
  if (!value) return std::nullopt;
  return QString::fromStdString(*value);
}

}  // namespace

std::optional<DesktopCover::Gravity> DesktopCover::gravity(const QString& option) {
  if (option == QLatin1String("stretched")) return Gravity::stretch;
  if (option == QLatin1String("centered")) return Gravity::center;
  if (option == QLatin1String("scaled")) return Gravity::fit;
  if (option == QLatin1String("zoom") || option == QLatin1String("spanned") || option == QLatin1String("wallpaper"))
    return Gravity::fill;
  return std::nullopt;
}

QRectF DesktopCover::placed(QSizeF picture, QSizeF area, Gravity gravity) {
  if (picture.isEmpty() || area.isEmpty()) return {QPointF(0, 0), area};
  QSizeF size = area;
  switch (gravity) {
    case Gravity::stretch: break;
    case Gravity::center: size = picture; break;
    case Gravity::fit: size = picture.scaled(area, Qt::KeepAspectRatio); break;
    case Gravity::fill: size = picture.scaled(area, Qt::KeepAspectRatioByExpanding); break;
  }
  return {QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
}

DesktopCover* DesktopCover::make(ScreenBackend& screen, const DisplayInfo& display) {
  QRect frame = ScreenPlacement::screenRect(display.frame, screen.primaryScreenRect());
  if (auto root = screen.desktopPicture(display))
    return new DesktopCover(frame, *root, Gravity::stretch, Qt::black);
  auto option = gnomeSetting("picture-options");
  auto uri = gnomeSetting("picture-uri");
  std::optional<Gravity> gravity = option ? DesktopCover::gravity(*option) : std::nullopt;
  if (!gravity || !uri) return nullptr;
  QImage picture(QUrl(*uri).toLocalFile());
  if (picture.isNull()) return nullptr;
  QColor fill(gnomeSetting("primary-color").value_or(QStringLiteral("#000000")));
  return new DesktopCover(frame, picture, *gravity, fill.isValid() ? fill : QColor(Qt::black));
}

DesktopCover::DesktopCover(const QRect& frame, QImage picture, Gravity gravity, QColor fill)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus),
      picture_(std::move(picture)),
      gravity_(gravity),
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
  painter.fillRect(rect(), fill_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(placed(picture_.size(), size(), gravity_), picture_);
}

}  // namespace pictrove
