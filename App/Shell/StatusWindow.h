#pragma once
// Where no tray shows Pictrove's icon (GNOME without an extension that hosts
// tray icons): the tray menu's items in a small window, which launching
// Pictrove again opens. Filled afresh each time, as the menu is.
#include <QMenu>
#include <QWidget>

namespace pictrove {

class AppModel;

class StatusWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* title = "Pictrove";

  explicit StatusWindow(AppModel& model);
  ~StatusWindow() override;

  void present();
  // The menu the window shows, as last filled.
  const QMenu& menu() const { return menu_; }

 private:
  void rebuild();

  AppModel& model_;
  QMenu menu_;
};

}  // namespace pictrove
