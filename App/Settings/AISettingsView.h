#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "App/Settings/SettingsForm.h"
#include "Core/AI/AIProviderID.h"

class QComboBox;
class QLabel;

namespace sibra {
class SibraAISettingsSection;
}

namespace pictrove {

class AIController;
class ClipboardContents;

// The AI tab: each feature's switch and why it can't run, the caption and
// translation choices, what this computer offers, the engine library's own
// section, Ask AI and Explain This Error, and the last background problem.
class AISettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // `makeAI` gives the AI controller, made with the tab if it isn't yet.
  // `clipboard` may be null: a key is then pasted from Qt's clipboard.
  AISettingsView(AppState& state, DesktopBackend& desktop, AIController& ai, ClipboardContents* clipboard = nullptr);

  sibra::SibraAISettingsSection& engineSection() const { return *engineSection_; }
  QComboBox* translateInto() const { return translateInto_; }
  QLabel* providerStatus(AIProviderID id) const {
    for (const auto& [provider, label] : providerRows_)
      if (provider == id) return label;
    return nullptr;
  }
  QLabel* lastProblem() const { return lastProblem_; }

 private:
  void refreshProviders();
  void fillLanguages();

  AIController& ai_;
  sibra::SibraAISettingsSection* engineSection_ = nullptr;
  QComboBox* translateInto_ = nullptr;
  std::vector<std::pair<AIProviderID, QLabel*>> providerRows_;
  QLabel* lastProblem_ = nullptr;
};

}  // namespace pictrove
