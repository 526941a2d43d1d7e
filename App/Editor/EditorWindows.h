#pragma once
// The open editor windows, at most one per file or history entry, and the way
// every part of the application opens an image in the editor.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "App/Editor/EditorHooks.h"
#include "App/Editor/EditorOpener.h"
#include "App/Editor/EditorSession.h"
#include "App/Editor/EditorWindowController.h"
#include "App/Editor/KeptEdits.h"

namespace pictrove {

class EditorWindows final : public EditorOpener {
 public:
  // Every session opened works through `uses`.
  explicit EditorWindows(EditorSession::Uses uses, EditorHooks hooks = {});
  ~EditorWindows() override;

  // Brings forward a window already showing the file or the history entry;
  // otherwise opens a new one.
  void open(const QImage& image, double scale, const std::optional<std::filesystem::path>& fileURL,
            const std::string& baseName, const std::optional<Uuid>& historyID) override;
  void openUnsaved(const QImage& image, double scale, const std::string& baseName) override;

  // The open windows' controllers, oldest first.
  std::vector<EditorWindowController*> controllers() const;

  // Closes every window for the quit, one at a time, those with unsaved
  // marks first, each asking as a close does; `done` hears false as soon as
  // one stays open, and the rest stay open with it.
  void closeBeforeQuit(std::function<void(bool allClosed)> done);

  // Against a quit nobody may answer (a signal's): what each window that
  // would ask holds, kept as a picture in the state folder. Forgotten once
  // the question is answered; the next start opens what was kept again,
  // `reopened` hearing the names.
  void keepUnsaved();
  void forgetKept();
  void reopenKept(std::function<void(const std::vector<std::string>& names)> reopened);
  KeptEdits& kept() { return kept_; }

  EditorHooks hooks;

 private:
  void show(std::unique_ptr<EditorSession> session);

  EditorSession::Uses uses_;
  std::vector<QPointer<EditorWindowController>> controllers_;
  KeptEdits kept_;
};

}  // namespace pictrove
