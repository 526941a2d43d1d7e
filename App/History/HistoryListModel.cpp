#include "App/History/HistoryListModel.h"

#include <QMimeData>
#include <QUrl>

#include "App/History/HistoryTileText.h"

namespace pictrove {

void HistoryListModel::setEntries(std::vector<HistoryEntry> entries) {
  if (entries == entries_) return;
  beginResetModel();
  entries_ = std::move(entries);
  rows_.clear();
  rows_.reserve(qsizetype(entries_.size()));
  for (std::size_t row = 0; row < entries_.size(); ++row)
    rows_.insert(QString::fromStdString(entries_[row].id.string()), int(row));
  endResetModel();
}

void HistoryListModel::refresh(const QString& id) {
  auto it = rows_.constFind(id);
  if (it == rows_.constEnd()) return;
  QModelIndex at = index(*it);
  Q_EMIT dataChanged(at, at, {Qt::DecorationRole});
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
