#include <QPointer>

#include "App/AI/AIController.h"
#include "App/Editor/EditorSession.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

void EditorSession::copyText(std::function<void()> done) {
  std::optional<QImage> image = render();
  if (!image) {
    if (done) done();
    return;
  }
  model_.ai().copyText(*image, std::move(done));
}

void EditorSession::translate(std::function<void()> done) {
  std::optional<QImage> image = render();
  if (!image) {
    if (done) done();
    return;
  }
  model_.ai().translate(*image, title(), std::move(done));
}

void EditorSession::hideSensitiveInfo(std::function<void(int found)> done) {
  QPointer<EditorSession> self(this);
  model_.ai().redactionItems(baseImage_, scale_, [self, done = std::move(done)](std::vector<AnnotationItem> items) {
    if (!self) return;
    if (!items.empty()) self->edit([&](AnnotationEditor& editor) { editor.addItems(items); });
    if (done) done(int(items.size()));
  });
}

}  // namespace pictrove
