#pragma once
#include "App/Settings/SettingsForm.h"

namespace sibra {
class SibraAISettingsSection;
}

namespace pictrove {

// The AI tab. For now it holds the engine library's own section: the engine,
// its readiness, consent, keys and model.
class AISettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  explicit AISettingsView(AppModel& model);

  sibra::SibraAISettingsSection& engineSection() const { return *engineSection_; }

 private:
  sibra::SibraAISettingsSection* engineSection_ = nullptr;
};

}  // namespace pictrove
