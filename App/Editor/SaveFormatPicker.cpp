/*
 * Adds a format row to a file dialog and, on each choice, updates the dialog's filter, default
 * suffix and typed name. The menu lists the formats in `allCases` order, and its index is turned
 * back into a format through that same list. The picker is a child of the dialog and goes with it.
 */
#include "App/Editor/SaveFormatPicker.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "Core/Annotation/EditorSaveFormat.h"
#include "Core/Base/FilePath.h"

namespace pictrove {

QString SaveFormatPicker::nameFilter(ImageFormat format) {
  QString title = QString::fromUtf8(info(format).title.data(), qsizetype(info(format).title.size()));
  switch (format) {
    case ImageFormat::png: return title + QStringLiteral(" (*.png)");
    case ImageFormat::jpeg: return title + QStringLiteral(" (*.jpg *.jpeg)");
    case ImageFormat::heic: return title + QStringLiteral(" (*.heic *.heif)");
  }
  return {};
}

SaveFormatPicker::SaveFormatPicker(QFileDialog& panel, ImageFormat format)
    : QObject(&panel), format_(format), panel_(&panel) {
  view_ = new QWidget(&panel);
  view_->setObjectName(QStringLiteral("SaveFormatPicker"));
  auto* row = new QHBoxLayout(view_);
  row->setContentsMargins(12, 8, 12, 8);
  row->addWidget(new QLabel(tr("Format:"), view_));
  popup_ = new QComboBox(view_);
  for (ImageFormat f : allCases<ImageFormat>()) popup_->addItem(QString::fromUtf8(info(f).title.data(), qsizetype(info(f).title.size())));
  // Uses the enum's value as the row, which holds as long as `allCases` follows the enum's
  // numbering from zero.
  popup_->setCurrentIndex(std::max(0, int(format)));
  row->addWidget(popup_);
  row->addStretch(1);
  // Goes below the last row across the full width: in a grid of 4 rows and 3 columns it takes row
  // 4, columns 0 to 2.
  if (auto* grid = qobject_cast<QGridLayout*>(panel.layout()))
    grid->addWidget(view_, grid->rowCount(), 0, 1, grid->columnCount());
  else if (panel.layout())
    panel.layout()->addWidget(view_);
  // Connected after the first index is set, so opening the panel doesn't rewrite the name already
  // in it.
  connect(popup_, &QComboBox::currentIndexChanged, this, &SaveFormatPicker::formatChanged);
  panel.setNameFilter(nameFilter(format_));
  panel.setDefaultSuffix(QString::fromUtf8(EditorSaveFormat::fileExtension(format_).data()));
}

void SaveFormatPicker::formatChanged() {
  // An index of -1, for no selection, falls back to the first format.
  format_ = allCases<ImageFormat>()[std::size_t(std::max(0, popup_->currentIndex()))];
  if (!panel_) return;
  QString extension = QString::fromUtf8(EditorSaveFormat::fileExtension(format_).data());
  panel_->setNameFilter(nameFilter(format_));
  panel_->setDefaultSuffix(extension);
  // This is the object name inside Qt's own dialog; where no such field is found, just the filter
  // and suffix change.
  if (auto* name = panel_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    std::string stem = FilePath::stem(name->text().toStdString());
    name->setText(QString::fromStdString(stem) + '.' + extension);
  }
}

}  // namespace pictrove
