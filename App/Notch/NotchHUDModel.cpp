/*
 * Holds the display's state in plain fields and turns a write into a changed signal that carries
 * no detail, so a listener rereads what it needs. Mode, sizes and strings are compared by value
 * and a captured image by its cache key. A new tray is taken without any comparison.
 */
#include "App/Notch/NotchHUDModel.h"

namespace pictrove {

namespace {

bool same(const std::optional<QImage>& a, const std::optional<QImage>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->cacheKey() == b->cacheKey();
}

}  // namespace

template <typename T>
void NotchHUDModel::assign(T& field, T value) {
  if (field == value) return;
  field = std::move(value);
  Q_EMIT changed();
}

void NotchHUDModel::setMode(Mode mode) { assign(mode_, mode); }
void NotchHUDModel::setSize(Size size) { assign(size_, size); }
void NotchHUDModel::setNotchHeight(double height) { assign(notchHeight_, height); }
void NotchHUDModel::setCompressProgress(double fraction) { assign(compressProgress_, fraction); }
void NotchHUDModel::setDropHint(std::string hint) { assign(dropHint_, std::move(hint)); }
void NotchHUDModel::setHoveredTrayPath(std::optional<std::string> path) { assign(hoveredTrayPath_, std::move(path)); }

void NotchHUDModel::setCaptureThumbnail(std::optional<QImage> image) {
  if (same(captureThumbnail_, image)) return;
  captureThumbnail_ = std::move(image);
  Q_EMIT changed();
}

void NotchHUDModel::setTray(std::vector<NotchTrayItem> tray) {
  tray_ = std::move(tray);
  Q_EMIT changed();
}

// A path that matches no item changes nothing and sends no signal, so a thumbnail finished after
// its item left the tray is dropped.
void NotchHUDModel::setTrayThumbnail(const std::string& path, const QImage& thumbnail) {
  for (NotchTrayItem& item : tray_) {
    if (item.entry.path != path) continue;
    item.thumbnail = thumbnail;
    Q_EMIT changed();
    return;
  }
}

}  // namespace pictrove
