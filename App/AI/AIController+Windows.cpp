// The controller's openers of the Ask AI and Explain This Error windows.
#include "App/AI/AIController.h"
#include "App/AI/AIWindows.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/AI/ExplainError.h"
#include "Imaging/BackingScale.h"
#include "Core/Base/FilePath.h"
#include "Imaging/ImageExporter.h"

namespace pictrove {

// With the feature or the engine off, the settings open instead, where either can be turned on.
// Asking engines() makes the engine library if this is its first use.
void AIController::askAI(const std::filesystem::path& file) {
  load();
  if (!state_.preferences().ai.askAI || !engines().isOn()) return hooks_.showSettings();
  // Decoded away from the main thread: a tall scrolling capture takes a while.
  Background::run(
      Background::pool(), this, [file] { return ImageExporter::load(file); },
      [this, file](std::optional<QImage> image) {
        if (!image) return hooks_.beep();
        // Read before the next statement moves the image into the session, after which there is
        // nothing left to measure.
        const double scale = BackingScale::of(*image);
        auto session = std::make_unique<AskAISession>(*this, std::move(*image), scale, sendToAgent_.context(file),
                                                      std::nullopt, FilePath::lastComponent(file.string()));
        AskAIWindows::show(std::move(session));
      });
}

// The prompt is made before any window opens, so text that yields none ends in a short notice
// instead of an empty window. The session takes both the text as found and the prompt made from
// it.
void AIController::explainError(const std::string& text) {
  load();
  std::optional<std::string> prompt = ExplainError::prompt(text);
  if (!prompt)
    return toast_.show(tr("No error text found in that area."), QStringLiteral("text.badge.xmark"), 3.5);
  ExplainErrorWindows::show(*this, std::make_unique<ExplainErrorSession>(text, std::move(*prompt), engines()));
}

}  // namespace pictrove
