#include "App/Sync/OtherComputersWindow.h"

#include <map>

#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

#include "App/History/OtherComputerCaptures.h"

namespace pictrove {

namespace {
constexpr int indexRole = Qt::UserRole + 1;
}

OtherComputersWindow::OtherComputersWindow(OtherComputerCaptures& captures) : captures_(captures) {
  setWindowTitle(tr("Captures on Other Computers"));
  setObjectName(QStringLiteral("otherComputersWindow"));
  auto* column = new QVBoxLayout(this);
  tree_ = new QTreeWidget;
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  column->addWidget(tree_);
  resize(420, 480);

  auto captureOf = [this](QTreeWidgetItem* item) -> std::optional<SyncedCapture> {
    if (item == nullptr || !item->data(0, indexRole).isValid()) return std::nullopt;
    auto all = captures_.captures();
    auto index = std::size_t(item->data(0, indexRole).toULongLong());
    if (index >= all.size()) return std::nullopt;
    return all[index];
  };
  connect(tree_, &QTreeWidget::itemActivated, this, [this, captureOf](QTreeWidgetItem* item) {
    auto capture = captureOf(item);
    if (capture && captures_.localFile(*capture)) captures_.open(*capture);
  });
  connect(tree_, &QWidget::customContextMenuRequested, this, [this, captureOf](const QPoint& at) {
    auto capture = captureOf(tree_->itemAt(at));
    if (!capture || !captures_.localFile(*capture)) return;
    QMenu menu(this);
    menu.addAction(tr("Open"), this, [this, c = *capture] { captures_.open(c); });
    menu.addAction(tr("Show in Folder"), this, [this, c = *capture] { captures_.reveal(c); });
    menu.exec(tree_->viewport()->mapToGlobal(at));
  });
  captures_.observe(this, [this] { reload(); });
  reload();
}

void OtherComputersWindow::reload() {
  tree_->clear();
  std::map<QString, QTreeWidgetItem*> computers;
  auto all = captures_.captures();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const SyncedCapture& capture = all[i];
    QString computer = QString::fromStdString(capture.deviceName);
    QTreeWidgetItem*& group = computers[computer];
    if (group == nullptr) {
      group = new QTreeWidgetItem(tree_, QStringList{computer});
      group->setFlags(Qt::ItemIsEnabled);
      group->setExpanded(true);
    }
    auto* row = new QTreeWidgetItem(group, QStringList{QString::fromStdString(capture.fileName)});
    row->setData(0, indexRole, qulonglong(i));
    if (!captures_.localFile(capture)) row->setToolTip(0, tr("Not downloaded to this computer."));
  }
}

}  // namespace pictrove
