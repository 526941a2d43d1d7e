#pragma once
#include <QWidget>

namespace pictrove {

// The borderless window over the top edge of the notch display that hosts
// the HUD: above the Quick Access cards, never taking the keyboard, and
// placed exactly where the controller says, over the menu bar included.
class NotchPanel final : public QWidget {
  Q_OBJECT

 public:
  NotchPanel();
};

}  // namespace pictrove
