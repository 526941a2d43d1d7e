#pragma once
// "Beautify" with its presets, "Smart paste" and "Delete last capture".
#include <optional>
#include <string>

#include <QObject>

#include "Core/Base/Uuid.h"

class QFormLayout;
class QWidget;

namespace pictrove {

class AccessibilityProbe;
class SettingsForm;
struct BeautifyStyle;

class CaptureExtrasSettingsSection final : public QObject {
  Q_OBJECT

 public:
  CaptureExtrasSettingsSection(SettingsForm& form, AccessibilityProbe& accessibility);

  // "Paper, padding 64, Original size".
  static QString summary(const BeautifyStyle& style);

 private:
  void addBeautify();
  void addSmartPaste();
  void addDeleteLast();
  void showPresets();
  void rename(const Uuid& id);
  QString shortcutText(const std::string& action) const;

  SettingsForm& form_;
  // Whether Paste as Markdown can press the keys.
  AccessibilityProbe& accessibility_;
  QFormLayout* beautify_ = nullptr;
  QWidget* presetRows_ = nullptr;
  std::optional<Uuid> renaming_;
  QString newName_;
  std::optional<QString> problem_;
};

}  // namespace pictrove
