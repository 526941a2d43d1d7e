#pragma once
#include <QWidget>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace pictrove {

class PermissionController;

// The guide: a symbol and title, the message, numbered steps and one button
// per action, redrawn whenever the controller's state changes.
class PermissionWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit PermissionWindow(PermissionController& controller);

  // Shows the window in front, as the key window.
  void present();
  // The button titles in order, "Later" first when shown.
  QStringList buttonTitles() const;
  QString titleText() const;
  // The first-run banner that offers another tool's settings, while shown.
  QWidget* importOffer() const { return importOffer_; }
  // The line that says the desktop is being asked, while it is.
  QLabel* waiting() const { return waiting_; }

 private:
  void rebuild();
  QWidget* makeImportOffer();

  PermissionController& controller_;
  QLabel* symbol_;
  QLabel* title_;
  QLabel* message_;
  QVBoxLayout* steps_;
  QHBoxLayout* buttons_;
  QWidget* importOffer_;
  QLabel* waiting_;
};

}  // namespace pictrove
