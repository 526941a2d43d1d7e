#pragma once
// What the heads-up display around the notch shows, how large it is and with
// what. Its controller writes it, its view draws it. Every setter but the
// tray's notifies only on a real change.
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>

#include "Core/Base/Geometry.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

struct NotchTrayItem {
  HistoryEntry entry;
  std::optional<QImage> thumbnail;

  friend bool operator==(const NotchTrayItem& a, const NotchTrayItem& b) {
    return a.entry == b.entry && a.thumbnail.has_value() == b.thumbnail.has_value() &&
           (!a.thumbnail || a.thumbnail->cacheKey() == b.thumbnail->cacheKey());
  }
};

class NotchHUDModel final : public QObject {
  Q_OBJECT

 public:
  enum class Mode { idle, recording, recordingControls, compressing, dropTarget, capture, tray };

  Mode mode() const { return mode_; }
  void setMode(Mode mode);
  Size size() const { return size_; }
  void setSize(Size size);
  double notchHeight() const { return notchHeight_; }
  void setNotchHeight(double height);
  // Images are the same when they share their data, not when their pixels match.
  const std::optional<QImage>& captureThumbnail() const { return captureThumbnail_; }
  void setCaptureThumbnail(std::optional<QImage> image);
  double compressProgress() const { return compressProgress_; }
  void setCompressProgress(double fraction);
  // Newest first, at most three.
  const std::vector<NotchTrayItem>& tray() const { return tray_; }
  void setTray(std::vector<NotchTrayItem> tray);
  // Replaces the thumbnail of the first item with this path.
  void setTrayThumbnail(const std::string& path, const QImage& thumbnail);
  const std::string& dropHint() const { return dropHint_; }
  void setDropHint(std::string hint);
  const std::optional<std::string>& hoveredTrayPath() const { return hoveredTrayPath_; }
  void setHoveredTrayPath(std::optional<std::string> path);

 Q_SIGNALS:
  void changed();

 private:
  template <typename T>
  void assign(T& field, T value);

  Mode mode_ = Mode::idle;
  Size size_;
  double notchHeight_ = 0;
  std::optional<QImage> captureThumbnail_;
  double compressProgress_ = 0;
  std::vector<NotchTrayItem> tray_;
  std::string dropHint_;
  std::optional<std::string> hoveredTrayPath_;
};

}  // namespace pictrove
