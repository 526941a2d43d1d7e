#pragma once
// "Element captures", with whether the accessibility bus answers, and
// "Clean captures".
#include <QObject>

class QLabel;
class QWidget;

namespace pictrove {

class AccessibilityProbe;
class SettingsForm;

class CleanCaptureSettingsSection final : public QObject {
  Q_OBJECT

 public:
  CleanCaptureSettingsSection(SettingsForm& form, AccessibilityProbe& accessibility);

 private:
  void checkAccessibility();

  SettingsForm& form_;
  // Asked whether other programs' elements can be read.
  AccessibilityProbe& accessibility_;
  bool accessibilityAllowed_ = false;
};

}  // namespace pictrove
