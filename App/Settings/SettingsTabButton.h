#pragma once
// One tab of the Settings window's tab row: a checkable tool button that
// looks like the row's other buttons, and that assistive tools see as a page
// tab they can press to show its page.
#include <QToolButton>

class QAccessibleInterface;

namespace pictrove {

class SettingsTabButton final : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;

  static constexpr int iconSide = 24;
  // Room for a short label ("AI") looks as wide as its neighbours.
  static constexpr int narrowest = 56;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Qt's accessibility factory for the tab row and its buttons; installing
  // it again changes nothing.
  static void installAccessibility();
};

}  // namespace pictrove
