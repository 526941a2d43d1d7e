#pragma once
// The desktop picture that the wallpaper background of beautify draws.
#include <optional>

#include <QImage>
#include <QString>

namespace pictrove {

class ScreenBackend;

namespace BeautifyWallpaper {

inline constexpr int maximumSide = 4096;

// GNOME's background picture when its settings exist, else the picture the
// root window publishes for the display under the pointer; nothing when
// neither gives a picture. At most `maximumSide` pixels on its longer side.
std::optional<QImage> current(ScreenBackend& screen);

// The picture file decoded upright and scaled down to `maximumSide`; nothing
// when it is no picture.
std::optional<QImage> read(const QString& file);

}  // namespace BeautifyWallpaper
}  // namespace pictrove
