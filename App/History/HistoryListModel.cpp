/*
 * Serves the rows of a HistoryRows to Qt's views and hands out their files when tiles are dragged.
 * New entries replace the old in one model reset, or with none when they are equal. Ids are turned
 * into rows through an index filled on demand, which refresh() uses to announce a change of one
 * tile.
 */
#include "App/History/HistoryListModel.h"

#include <QMimeData>
#include <QUrl>

#include "App/History/HistoryTileText.h"

namespace pictrove {

void HistoryListModel::setEntries(HistoryRows entries) {
  // Equal rows of a newer history: nothing to redraw, the ids keep their rows.
  bool same = entries == entries_;
  if (!same) beginResetModel();
  // Taken even when equal, so that the older history value is no longer kept alive from here.
  entries_ = std::move(entries);
  if (same) return;
  // The index holds positions in the old list, so it is emptied and its count set back together.
  rows_.clear();
  indexed_ = 0;
  endResetModel();
}

// indexed_ counts the rows already looked through. Asked first for the id in row 2, this indexes
// rows 0 to 2 and leaves the count at 3; an id in row 1 is then found at once. An unknown id costs
// a walk to the end.
int HistoryListModel::row(const Uuid& id) {
  if (auto at = rows_.find(id); at != rows_.end()) return at->second;
  while (indexed_ < entries_.size()) {
    const Uuid& next = entries_[indexed_].id;
    rows_.emplace(next, int(indexed_));
    if (next == id) return int(indexed_++);
    ++indexed_;
  }
  return -1;
}

void HistoryListModel::refresh(const QString& id) {
  auto parsed = Uuid::parse(id.toStdString());
  int at = parsed ? row(*parsed) : -1;
  if (at < 0) return;
  QModelIndex changed = index(at);
  Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const HistoryEntry& e = entry(index.row());
  switch (role) {
    case Qt::DisplayRole: return HistoryTileText::name(e);
    case Qt::ToolTipRole: return QString::fromStdString(e.fileName());
    case Qt::AccessibleTextRole: return HistoryTileText::accessibleName(e);
    default: return {};
  }
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
  return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList HistoryListModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* HistoryListModel::mimeData(const QModelIndexList& indexes) const {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QModelIndex& index : indexes) {
    if (!index.isValid() || index.row() >= rowCount()) continue;
    auto file = entry(index.row()).existingURL([](const std::string& path) {
      std::error_code error;
      return std::filesystem::exists(path, error);
    });
    if (file) urls << QUrl::fromLocalFile(QString::fromStdString(file->string()));
  }
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

}  // namespace pictrove
