#include "App/Settings/AISettingsView.h"

#include "App/AI/AIController.h"
#include "SibraKit/SibraAI/SibraAISettingsSection.h"

namespace pictrove {

AISettingsView::AISettingsView(AppModel& model) : SettingsForm(model) {
  // The library's section draws its own "AI" header.
  QFormLayout* engine = section(QString());
  engineSection_ = new sibra::SibraAISettingsSection(
      model.ai().sibraAI(),
      {MakerPalette::leaf.current(), MakerPalette::warning.current(), MakerPalette::muted.current()});
  engine->addRow(engineSection_);
}

}  // namespace pictrove
