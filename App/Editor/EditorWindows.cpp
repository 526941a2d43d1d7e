/*
 * Turns each request for an editor into a raise of the matching window or a new session and
 * controller, listed until its window closes. The quit and the keeping of unsaved edits both work
 * from that list: the quit walks a reordered copy, the keeping renders the windows that would ask.
 * Pictures kept by an earlier run come back through `openUnsaved`, so they start out marked as
 * never saved. The list holds guarded pointers, so a controller deleted elsewhere reads as null.
 */
#include "App/Editor/EditorWindows.h"

#include <algorithm>

#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorWindow.h"
#include "Core/Base/FilePath.h"

namespace pictrove {

// `kept_` takes its paths from the member because the parameter is already moved from; this needs
// `uses_` declared before `kept_`.
EditorWindows::EditorWindows(EditorSession::Uses uses, EditorHooks editorHooks)
    : hooks(std::move(editorHooks)), uses_(std::move(uses)), kept_(uses_.paths) {}

// The controllers have no Qt parent, so they are deleted by hand. One that closed earlier has left
// the list and awaits its own `deleteLater`.
EditorWindows::~EditorWindows() {
  for (auto& controller : controllers_) delete controller.data();
}

std::vector<EditorWindowController*> EditorWindows::controllers() const {
  std::vector<EditorWindowController*> open;
  for (const auto& controller : controllers_)
    if (controller) open.push_back(controller);
  return open;
}

namespace {

// Each answer starts the next close, so two questions are not open at once. With three windows and
// the second one kept, the first is closed, `done` hears false and the third is not asked.
void closeFrom(std::shared_ptr<std::vector<QPointer<EditorWindowController>>> open, std::size_t next,
               std::function<void(bool)> done) {
  while (next < open->size() && !(*open)[next]) ++next;
  if (next == open->size()) return done(true);
  (*open)[next]->closeBeforeQuit([open, next, done](bool closed) {
    if (!closed) return done(false);
    closeFrom(open, next + 1, done);
  });
}

}  // namespace

void EditorWindows::closeBeforeQuit(std::function<void(bool)> done) {
  // A copy, because `onClose` erases from `controllers_` during the walk and would shift the
  // indices. With A and C clean, B and D unsaved, the order becomes B, D, A, C.
  auto open = std::make_shared<std::vector<QPointer<EditorWindowController>>>(controllers_);
  // Those that ask go first: one the person keeps leaves the others open too.
  std::stable_partition(open->begin(), open->end(),
                        [](const QPointer<EditorWindowController>& c) { return c && c->asksBeforeClosing(); });
  closeFrom(std::move(open), 0, std::move(done));
}

void EditorWindows::keepUnsaved() {
  std::vector<KeptEdits::Edit> edits;
  for (EditorWindowController* controller : controllers()) {
    if (!controller->asksBeforeClosing()) continue;
    const EditorSession& session = controller->session();
    // A picture that can't be rendered is left out and the others are still kept.
    if (std::optional<QImage> drawn = session.render()) edits.push_back({*drawn, session.scale(), session.baseName()});
  }
  kept_.keep(std::move(edits));
}

void EditorWindows::forgetKept() { kept_.forget(); }

void EditorWindows::reopenKept(std::function<void(const std::vector<std::string>&)> reopened) {
  kept_.takeLeft([this, reopened = std::move(reopened)](std::vector<KeptEdits::Edit> edits) {
    std::vector<std::string> names;
    for (const KeptEdits::Edit& edit : edits) {
      openUnsaved(edit.image, edit.scale, edit.name);
      names.push_back(edit.name);
    }
    if (reopened) reopened(names);
  });
}

void EditorWindows::open(const QImage& image, double scale, const std::optional<std::filesystem::path>& fileURL,
                         const std::string& baseName, const std::optional<Uuid>& historyID) {
  for (EditorWindowController* controller : controllers()) {
    const EditorSession& session = controller->session();
    bool sameFile = fileURL && session.fileURL() &&
                    FilePath::standardized(fileURL->string()) == FilePath::standardized(session.fileURL()->string());
    // Two empty optionals compare equal, so the id is tested first; otherwise images without a
    // history entry would match each other.
    bool sameEntry = historyID && session.historyID() == historyID;
    if (sameFile || sameEntry) {
      controller->window()->show();
      controller->window()->raise();
      controller->window()->activateWindow();
      return;
    }
  }
  std::optional<std::string> name;
  if (!baseName.empty()) name = baseName;
  show(std::make_unique<EditorSession>(image, scale, fileURL, uses_, name, historyID));
}

void EditorWindows::openUnsaved(const QImage& image, double scale, const std::string& baseName) {
  std::optional<std::string> name;
  if (!baseName.empty()) name = baseName;
  auto session = std::make_unique<EditorSession>(image, scale, std::nullopt, uses_, name, std::nullopt);
  session->markNeverSaved();
  show(std::move(session));
}

void EditorWindows::show(std::unique_ptr<EditorSession> session) {
  auto controller = new EditorWindowController(std::move(session), hooks);
  QPointer<EditorWindowController> held(controller);
  // The controller may still be running its own close when this is called, so deletion waits for
  // the event loop.
  controller->onClose = [this, held] {
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), held), controllers_.end());
    if (held) held->deleteLater();
  };
  controllers_.push_back(held);
  controller->present();
}

}  // namespace pictrove
