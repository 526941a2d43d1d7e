#pragma once
// The History window's list as a Qt model: one row per listed entry.
#include <cstddef>
#include <unordered_map>

#include <QAbstractListModel>

#include "App/History/HistoryRows.h"

namespace pictrove {

class HistoryListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void setEntries(HistoryRows entries);
  const HistoryRows& entries() const { return entries_; }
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
  // The row of `id`, or -1.
  int row(const Uuid& id);

  HistoryRows entries_;
  // Rows by id, filled from the top only as far as asked: the tiles in view
  // at the top of a long list never cost the whole list.
  std::unordered_map<Uuid, int> rows_;
  std::size_t indexed_ = 0;
};

}  // namespace pictrove
