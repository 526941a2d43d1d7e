// The controller's openers of the Ask AI and Explain This Error windows.
#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/Palette/CommandPalette.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Shell/AppModel.h"
#include "Core/AI/ExplainError.h"
#include "Core/Base/FilePath.h"
#include "Imaging/ImageExporter.h"

namespace pictrove {

void AIController::askAI(const std::filesystem::path& file) {
  std::optional<QImage> image = ImageExporter::load(file);
  if (!image) {
    if (auto& beep = model_.palette().desktop.beep) beep();
    return;
  }
  if (!model_.preferences().ai.askAI || !sibraAI_->isOn()) return model_.windows().showSettings(SettingsTab::ai);
  const double scale = AppModel::scale(*image);
  auto session = std::make_unique<AskAISession>(model_, std::move(*image), scale, model_.sendToAgent().context(file),
                                                std::nullopt, FilePath::lastComponent(file.string()));
  AskAIWindows::show(std::move(session));
}

void AIController::explainError(const std::string& text) {
  std::optional<std::string> prompt = ExplainError::prompt(text);
  if (!prompt)
    return AgentToast::show(tr("No error text found in that area."), QStringLiteral("text.badge.xmark"), 3.5);
  ExplainErrorWindows::show(model_, std::make_unique<ExplainErrorSession>(text, std::move(*prompt), *sibraAI_));
}

}  // namespace pictrove
