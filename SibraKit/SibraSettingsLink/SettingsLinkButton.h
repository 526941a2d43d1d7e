#pragma once
// A button that opens a place in the desktop's settings, with its path
// beneath when asked. A place that can't be opened shows no button, and so
// nothing unless its path is asked for; `other` shows its path, selectable.
#include <QWidget>

#include "Core/Base/DesktopNames.h"
#include "Core/Base/Environment.h"
#include "SibraKit/SibraSettingsLink/SettingsDestination.h"

class QPushButton;

namespace pictrove {

class SettingsLinkButton final : public QWidget {
 public:
  // `desktop` is the desktop whose settings program opens it.
  SettingsLinkButton(const QString& title, SettingsDestination destination, bool showsPath,
                     const DesktopNames& desktop, const Environment& environment = processEnvironment(),
                     QWidget* parent = nullptr);

  QPushButton* button() const { return button_; }
  // Whether it shows anything at all.
  bool showsSomething() const { return showsSomething_; }

 private:
  QPushButton* button_ = nullptr;
  bool showsSomething_ = false;
};

}  // namespace pictrove
