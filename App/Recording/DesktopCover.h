#pragma once
#include <optional>

#include <QColor>
#include <QImage>
#include <QWidget>

namespace pictrove {

class ScreenBackend;
struct DisplayInfo;

// The display's own desktop picture laid over the desktop icons during a
// recording: a desktop-type window, which the window manager keeps below
// every ordinary window. It belongs in the video.
class DesktopCover final : public QWidget {
 public:
  // How a picture fills the display, after GNOME's "picture-options".
  enum class Gravity { stretch, center, fit, fill };

  // A cover for `display`, or none when no desktop picture can be had: the
  // root window's published background, else GNOME's background settings.
  static DesktopCover* make(ScreenBackend& screen, const DisplayInfo& display);

  DesktopCover(const QRect& frame, QImage picture, Gravity gravity, QColor fill);

  // The picture's place on a display of `area`'s size.
  static QRectF placed(QSizeF picture, QSizeF area, Gravity gravity);
  // GNOME's option name; none for "none" or an unknown option.
  static std::optional<Gravity> gravity(const QString& pictureOption);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
  Gravity gravity_;
  QColor fill_;
};

}  // namespace pictrove
