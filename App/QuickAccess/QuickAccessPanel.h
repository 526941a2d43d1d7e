#pragma once
#include <QWidget>

namespace pictrove {

// The window of one Quick Access card: borderless, above other windows,
// never taking the keyboard from the program the person works in, and placed
// exactly where the stack puts it.
class QuickAccessPanel final : public QWidget {
  Q_OBJECT

 public:
  QuickAccessPanel();

  // Replaces the card's content.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

 private:
  QWidget* content_ = nullptr;
};

}  // namespace pictrove
