#pragma once
// The row of tab buttons along the top of the Settings window: an icon over
// each label, laid out left to right and wrapped onto another row when the
// window's width runs out, so every tab stays whole and reachable without
// scroll arrows however many there are.
#include <map>
#include <optional>

#include <QButtonGroup>
#include <QToolButton>
#include <QWidget>

#include "App/Settings/SettingsTab.h"

namespace pictrove {

class SettingsTabBar final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsTabBar(QWidget* parent = nullptr);

  // Adds the next button; tabs show in the order they are added.
  void addTab(SettingsTab tab, const QIcon& icon, const QString& label);
  // Marks the tab's button; no signal.
  void setCurrent(SettingsTab tab);
  std::optional<SettingsTab> current() const;
  QToolButton* button(SettingsTab tab) const;
  // The buttons in the order shown.
  QList<QToolButton*> buttons() const { return order_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // The person chose a tab.
  void chosen(SettingsTab tab);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the buttons in rows for `width` (or only measures) and returns the height they take.
  int arrange(int width, bool place) const;

  QButtonGroup group_;
  QList<QToolButton*> order_;
  std::map<QToolButton*, SettingsTab> tabs_;
};

}  // namespace pictrove
