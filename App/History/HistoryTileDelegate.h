#pragma once
// Draws one History tile: the thumbnail in its frame (or the photo or film
// placeholder while there is none), a play badge on recordings, and on
// hover the Copy, Edit or Open and Show in Folder buttons; below it the name
// and the date with where the file lies. Only painted tiles ask for their
// thumbnails, so a long history costs nothing until it is scrolled to.
#include <functional>
#include <vector>

#include <QRect>
#include <QStyledItemDelegate>

#include "App/Shell/AppPaths.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

class HistoryListModel;
class HistoryThumbnails;

enum class HistoryTileAction { open, edit, copy, reveal, remove };

class HistoryTileDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int margin = 5;
  static constexpr int pictureHeight = 132;
  static constexpr int textGap = 6;

  HistoryTileDelegate(const HistoryListModel& list, HistoryThumbnails& thumbnails, AppPaths paths,
                      QObject* parent = nullptr);

  // Every tile has the width the grid gives it.
  void setTileWidth(int width) { width_ = width; }
  static int tileHeight(const QFont& font);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The hover buttons of a tile drawn in `tile`, in the order shown.
  static std::vector<std::pair<HistoryTileAction, QRect>> buttons(const QRect& tile, CaptureKind kind,
                                                                  const QFont& font);
  static QString title(HistoryTileAction action);

  // Whether an entry is picked for a pair, and whether it can be: a
  // Ctrl-click on a tile that can be picks or unpicks it.
  std::function<bool(const Uuid&)> isPicked;
  std::function<bool(const HistoryEntry&)> canPick;

 Q_SIGNALS:
  void actionRequested(int row, HistoryTileAction action);
  void pickRequested(int row);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  const HistoryListModel& list_;
  HistoryThumbnails& thumbnails_;
  AppPaths paths_;
  int width_ = 220;
};

}  // namespace pictrove
