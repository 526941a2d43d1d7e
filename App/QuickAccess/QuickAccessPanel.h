#pragma once
#include <QWidget>

namespace pictrove {

// The window of one Quick Access card: borderless, never taking the
// keyboard from the program the person works in, and placed exactly where the
// stack puts it. Above other windows where it is `keptAbove`; where the
// desktop places it, it stays among them instead of covering the person's
// work.
class QuickAccessPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit QuickAccessPanel(bool keptAbove);
  bool keptAbove() const { return keptAbove_; }

  // Replaces the card's content.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // A spare window waits, hidden, for the next card; whatever shows our
  // windows again after a capture leaves it hidden.
  void setSpare(bool spare);
  bool isSpare() const { return spare_; }
  void setVisible(bool visible) override;

 private:
  QWidget* content_ = nullptr;
  bool spare_ = false;
  bool keptAbove_;
};

}  // namespace pictrove
