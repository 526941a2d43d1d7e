#pragma once
#include <functional>

#include <QWidget>

#include "Core/Hotkeys/ShortcutSheet.h"

namespace pictrove {

// The sheet on screen: two columns of sections over a footer. A pinned one
// takes the keyboard and closes on any key or when it loses the focus; a
// held one never takes the focus or the mouse.
class ShortcutSheetPanel final : public QWidget {
  Q_OBJECT

 public:
  ShortcutSheetPanel(const ShortcutSheet& sheet, const QString& footer, bool pinned);

  bool isPinned() const { return pinned_; }
  std::function<void()> onClose;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr int radius = 22;
  void requestClose();
  bool pinned_;
  bool hadFocus_ = false;
};

}  // namespace pictrove
