#pragma once
#include <optional>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "Core/Base/DesktopNames.h"
#include "Core/Base/Environment.h"
#include "Core/Recording/DesktopWallpaper.h"

namespace pictrove {

class ScreenBackend;
struct DisplayInfo;

// The display's own desktop picture laid over the desktop icons during a
// recording: a desktop-type window, which the window manager keeps below
// every ordinary window. It belongs in the video.
class DesktopCover final : public QWidget {
 public:
  // A cover for `display` of the root window's published background, or
  // none when it publishes none.
  static DesktopCover* ofRoot(ScreenBackend& screen, const DisplayInfo& display);

  // The picture the desktop's settings name (GNOME, Xfce, KDE Plasma: the
  // one `desktop` is), read, decoded and brought to its size on a display
  // of `area` at `scale`, so that painting it scales nothing: work for off
  // the GUI thread.
  struct Wallpaper {
    QImage picture;
    WallpaperPlacement placement;
    QColor fill;
  };
  static std::optional<Wallpaper> readWallpaper(const DesktopNames& desktop, const Environment& environment,
                                                QSize area, double scale);
  static DesktopCover* of(const QRect& frame, Wallpaper wallpaper);

  DesktopCover(const QRect& frame, QImage picture, WallpaperPlacement placement, QColor fill);

  // The picture's place on a display of `area`'s size (for a tiled picture,
  // the first tile's).
  static QRectF placed(QSizeF picture, QSizeF area, WallpaperPlacement placement);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
  WallpaperPlacement placement_;
  QColor fill_;
};

}  // namespace pictrove
