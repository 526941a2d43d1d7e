/*
 * Feeds the session's image to the AI services. Copying text, translating and asking start from
 * the rendered image, and nothing is sent when rendering fails. Redaction reads the untouched base
 * image instead and brings its finds back through edit(), so the window refreshes as after any
 * other change.
 */
#include <QPointer>

#include "App/AI/AIController.h"
#include "App/AI/AskAIWindows.h"
#include "App/Editor/EditorSession.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/AppState.h"
#include "Core/SendToAgent/AnnotationInstructions.h"
#include "Imaging/AnnotationFont.h"

namespace pictrove {

void EditorSession::copyText(std::function<void()> done) {
  std::optional<QImage> image = render();
  if (!image) {
    if (done) done();
    return;
  }
  uses_.ai.copyText(*image, std::move(done));
}

void EditorSession::translate(std::function<void()> done) {
  std::optional<QImage> image = render();
  if (!image) {
    if (done) done();
    return;
  }
  uses_.ai.translate(*image, title(), std::move(done));
}

void EditorSession::hideSensitiveInfo(std::function<void(int found)> done) {
  // The answer may arrive after the window has closed; the guarded pointer then drops it and
  // `done` is not run.
  QPointer<EditorSession> self(this);
  uses_.ai.redactionItems(baseImage_, scale_, [self, done = std::move(done)](std::vector<AnnotationItem> items) {
    if (!self) return;
    // With nothing found edit() is skipped, so no change is announced, yet `done` still gets 0.
    if (!items.empty()) self->edit([&](AnnotationEditor& editor) { editor.addItems(items); });
    if (done) done(int(items.size()));
  });
}

void EditorSession::askAI() {
  std::optional<QImage> image = render();
  if (!image) return;
  if (!uses_.state.preferences().ai.askAI || !uses_.ai.sibraAI().isOn())
    return uses_.showSettings(SettingsTab::ai);
  AnnotationInstructions instructions = AnnotationInstructions::from(editor_.document(), AnnotationFont());
  AskAIWindows::show(std::make_unique<AskAISession>(uses_.ai, std::move(*image), scale_,
                                                    uses_.sendToAgent.context(fileURL_), std::move(instructions),
                                                    title()));
}

}  // namespace pictrove
