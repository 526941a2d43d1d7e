#pragma once
// The toolbar's help button and the panel it opens: the editor's keyboard
// shortcuts and what Save and Copy do.
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace pictrove {

class EditorHelpView final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int fixedWidth = 400;
  explicit EditorHelpView(QWidget* parent = nullptr);
};

class EditorHelpButton final : public QToolButton {
  Q_OBJECT
 public:
  explicit EditorHelpButton(QWidget* parent = nullptr);
  bool showing() const { return popover_ && popover_->isVisible(); }
  QWidget* popover() const { return popover_; }

 private:
  void toggle();
  QPointer<QWidget> popover_;
};

}  // namespace pictrove
