#pragma once
// The History window's list as a Qt model: one row per listed entry.
#include <vector>

#include <QAbstractListModel>
#include <QHash>

#include "Core/History/HistoryEntry.h"

namespace pictrove {

class HistoryListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void setEntries(std::vector<HistoryEntry> entries);
  const std::vector<HistoryEntry>& entries() const { return entries_; }
  const HistoryEntry& entry(int row) const { return entries_[std::size_t(row)]; }
  // Redraws the row of the entry, when it is listed.
  void refresh(const QString& id);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // A tile dragged out carries its file, or History's copy; with neither, nothing.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

 private:
  std::vector<HistoryEntry> entries_;
  QHash<QString, int> rows_;
};

}  // namespace pictrove
