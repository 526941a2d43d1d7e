/*
 * Lays out a set of checkable tab buttons in wrapping rows and reports which one was clicked.
 * arrange() is the single layout routine: the size functions call it to measure, while addTab and
 * resizeEvent call it to move the buttons, so measured and real positions agree. The button group
 * keeps one tab checked at a time, order_ holds the display order, and tabs_ maps a button back to
 * its tab.
 */
#include "App/Settings/SettingsTabBar.h"

#include <algorithm>

#include <QResizeEvent>

#include "App/Settings/SettingsTabButton.h"

namespace pictrove {

namespace {

constexpr int spacing = 2;
constexpr int narrowest = SettingsTabButton::narrowest;

}  // namespace

SettingsTabBar::SettingsTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsTabBar"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  SettingsTabButton::installAccessibility();
  group_.setExclusive(true);
  // buttonClicked fires for clicks but not for setChecked, which is why setCurrent emits nothing.
  // The cast below holds because addTab is what fills the group, with tool buttons.
  connect(&group_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
    auto it = tabs_.find(static_cast<QToolButton*>(button));
    if (it != tabs_.end()) Q_EMIT chosen(it->second);
  });
}

void SettingsTabBar::addTab(SettingsTab tab, const QIcon& icon, const QString& label) {
  auto* button = new SettingsTabButton(this);
  std::string_view raw = toString(tab);
  button->setObjectName(QStringLiteral("tab.") + QString::fromLatin1(raw.data(), qsizetype(raw.size())));
  button->setText(label);
  button->setAccessibleName(label);
  button->setIcon(icon);
  button->setIconSize(QSize(SettingsTabButton::iconSide, SettingsTabButton::iconSide));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  group_.addButton(button);
  order_.append(button);
  tabs_[button] = tab;
  // A child added to a parent that is already visible stays hidden until shown.
  button->show();
  // Tells the parent layout that the size hints changed; the arrange call then places the button
  // without waiting for a resize.
  updateGeometry();
  arrange(width(), true);
}

void SettingsTabBar::setCurrent(SettingsTab tab) {
  if (QToolButton* b = button(tab)) b->setChecked(true);
}

std::optional<SettingsTab> SettingsTabBar::current() const {
  // With nothing checked the lookup key is null, which is never in the map, so the result is
  // nullopt.
  auto it = tabs_.find(static_cast<QToolButton*>(group_.checkedButton()));
  if (it == tabs_.end()) return std::nullopt;
  return it->second;
}

QToolButton* SettingsTabBar::button(SettingsTab tab) const {
  for (const auto& [button, t] : tabs_)
    if (t == tab) return button;
  return nullptr;
}

int SettingsTabBar::arrange(int width, bool place) const {
  int x = 0, y = 0, rowHeight = 0;
  for (QToolButton* button : order_) {
    QSize size = button->sizeHint().expandedTo(QSize(narrowest, 0));
    // Wraps when the next button would cross the right edge. For width 200 and three buttons of 80
    // by 40, the first two sit at x 0 and 82; the third would end at 244, so it moves to x 0, y
    // 42, and the total height is 82. The x > 0 test lets a button wider than the bar keep its row
    // instead of leaving an empty one above it.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += rowHeight + spacing;
      rowHeight = 0;
    }
    if (place) button->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + spacing;
    rowHeight = std::max(rowHeight, size.height());
  }
  return y + rowHeight;
}

int SettingsTabBar::heightForWidth(int width) const { return arrange(width, false); }

QSize SettingsTabBar::sizeHint() const {
  int width = 0;
  for (QToolButton* button : order_) width += button->sizeHint().expandedTo(QSize(narrowest, 0)).width() + spacing;
  // The preferred size is a single row. The sum has one spacing too many, and max() keeps the
  // width at 0 when there are no buttons.
  return QSize(std::max(0, width - spacing), arrange(QWIDGETSIZE_MAX, false));
}

QSize SettingsTabBar::minimumSizeHint() const {
  // The bar can shrink to its widest button, with the others wrapping below.
  int widest = 0;
  for (QToolButton* button : order_) widest = std::max(widest, button->sizeHint().expandedTo(QSize(narrowest, 0)).width());
  return QSize(widest, arrange(widest, false));
}

void SettingsTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can change the number of rows. Asking for a new layout pass only when the height
  // differs lets the resizing settle once they match.
  if (heightForWidth(event->size().width()) != event->size().height()) updateGeometry();
  arrange(event->size().width(), true);
}

}  // namespace pictrove
