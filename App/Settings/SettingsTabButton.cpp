#include "App/Settings/SettingsTabButton.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>

#include "App/Settings/SettingsTabBar.h"

namespace pictrove {

namespace {

// Each side of the label: what the style's frame takes and a little air.
constexpr int tabLabelPadding = 6;

// Qt offers a checkable button's "toggle" action, which flips the button
// without a click, so no page changed. A tab's action is "Press", as a click.
class SettingsTabAccessible final : public QAccessibleWidget {
 public:
  explicit SettingsTabAccessible(SettingsTabButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The shown tab is the selected one, as a tab list says it.
    s.selectable = true;
    s.selected = static_cast<SettingsTabButton*>(widget())->isChecked();
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << pressAction();
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == pressAction()) {
      if (widget()->isEnabled()) static_cast<SettingsTabButton*>(widget())->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* settingsTabAccessible(const QString&, QObject* object) {
  if (auto* button = qobject_cast<SettingsTabButton*>(object)) return new SettingsTabAccessible(button);
  if (auto* bar = qobject_cast<SettingsTabBar*>(object)) return new QAccessibleWidget(bar, QAccessible::PageTabList);
  return nullptr;
}

}  // namespace

QSize SettingsTabButton::sizeHint() const {
  // As wide as its label and a little air, not the style's wider default,
  // so that nine tabs share one row at the usual font sizes.
  int label = fontMetrics().horizontalAdvance(text());
  int w = std::max({narrowest, label + 2 * tabLabelPadding, iconSide + 2 * tabLabelPadding});
  return {w, QToolButton::sizeHint().height()};
}

void SettingsTabButton::installAccessibility() { QAccessible::installFactory(&settingsTabAccessible); }

}  // namespace pictrove
