#pragma once
// The format menu of the Save As panel: keeps the panel's file type and the
// typed name's extension in step with the chosen format.
#include <QObject>
#include <QPointer>

#include "Core/Settings/ImageFormat.h"

class QComboBox;
class QFileDialog;
class QWidget;

namespace pictrove {

class SaveFormatPicker final : public QObject {
  Q_OBJECT
 public:
  SaveFormatPicker(QFileDialog& panel, ImageFormat format);

  QWidget* view() const { return view_; }
  ImageFormat format() const { return format_; }
  QComboBox* popup() const { return popup_; }

  // The name filter of a format's files.
  static QString nameFilter(ImageFormat format);

 private:
  void formatChanged();

  QWidget* view_ = nullptr;
  ImageFormat format_;
  QComboBox* popup_ = nullptr;
  QPointer<QFileDialog> panel_;
};

}  // namespace pictrove
