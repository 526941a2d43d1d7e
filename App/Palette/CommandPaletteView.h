#pragma once
// What the palette panel shows: the search field, the subject it acts on,
// the ranked rows (painted by a delegate, only those in view) or a line
// saying nothing matches, and the key hints.
#include <vector>

#include <QAbstractListModel>
#include <QPointF>
#include <QWidget>

#include "Core/Actions/PaletteItem.h"

class QLabel;
class QLineEdit;
class QListView;

namespace pictrove {

class PaletteState;

class PaletteRows final : public QAbstractListModel {
  Q_OBJECT
 public:
  // `reason`: the words under the title: what the row does where its title
  // needs it said, then why it can't run here.
  enum Role { reason = Qt::UserRole + 1, shortcut, enabled, symbol };
  explicit PaletteRows(PaletteState& state, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();

 private:
  PaletteState& state_;
  std::vector<PaletteItem> rows_;
};

class CommandPaletteView final : public QWidget {
  Q_OBJECT

 public:
  explicit CommandPaletteView(PaletteState& state, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return field_; }
  QListView* list() const { return list_; }
  QLabel* emptyText() const { return empty_; }
  QLabel* subjectChip() const { return chip_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void queryChanged();
  void selectionChanged();
  void elideSubject();

  PaletteState& state_;
  PaletteRows* rows_ = nullptr;
  QLineEdit* field_ = nullptr;
  QLabel* chip_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* empty_ = nullptr;
  // Where the pointer last moved over the rows.
  QPointF pointer_{-1e9, -1e9};
};

}  // namespace pictrove
