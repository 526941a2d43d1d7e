#pragma once
// The open editor windows, at most one per file or history entry, and the way
// every part of the application opens an image in the editor.
#include <memory>
#include <vector>

#include <QPointer>

#include "App/Editor/EditorHooks.h"
#include "App/Editor/EditorOpener.h"
#include "App/Editor/EditorWindowController.h"

namespace pictrove {

class AppModel;

class EditorWindows final : public EditorOpener {
 public:
  explicit EditorWindows(AppModel& model, EditorHooks hooks = {});
  ~EditorWindows() override;

  // Brings forward a window already showing the file or the history entry;
  // otherwise opens a new one.
  void open(const QImage& image, double scale, const std::optional<std::filesystem::path>& fileURL,
            const std::string& baseName, const std::optional<Uuid>& historyID) override;

  // The open windows' controllers, oldest first.
  std::vector<EditorWindowController*> controllers() const;

  EditorHooks hooks;

 private:
  AppModel& model_;
  std::vector<QPointer<EditorWindowController>> controllers_;
};

}  // namespace pictrove
