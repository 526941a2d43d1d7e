#pragma once
// "Element captures", with whether the accessibility bus answers, and
// "Clean captures".
#include <QObject>

class QLabel;
class QWidget;

namespace pictrove {

class SettingsForm;

class CleanCaptureSettingsSection final : public QObject {
  Q_OBJECT

 public:
  explicit CleanCaptureSettingsSection(SettingsForm& form);

 private:
  void checkAccessibility();

  SettingsForm& form_;
  bool accessibilityAllowed_ = false;
};

}  // namespace pictrove
