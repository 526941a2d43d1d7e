#pragma once
// The Send to Agent tab: the shortcut, what a pack includes, the ordered
// destinations with the buttons that manage them, and the editor of the
// selected one. The selection is the pane's own and never saved; everything
// else is read from the settings each time they change.
#include <optional>

#include "App/SendToAgent/DestinationEditor.h"
#include "App/Settings/SettingsForm.h"
#include "App/Shell/AppPaths.h"
#include "Core/Base/Uuid.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pictrove {

class SendToAgentSettingsView final : public SettingsForm {
  Q_OBJECT

 public:
  // `paths` give the folders a destination's Folder row shows; `folders`
  // asks for a destination's folder.
  SendToAgentSettingsView(AppState& state, DesktopBackend& desktop, AppPaths paths, FolderChooser& folders);

  const std::optional<Uuid>& selection() const { return selection_; }
  // What a row click does: the selected row clears the selection.
  void clickRow(const Uuid& id);
  DestinationEditor& editor() const { return *editor_; }

  // The editor's binding to one destination; none when no destination has
  // the id.
  std::optional<DestinationEditor::Binding> binding(const Uuid& id);

  void add(AgentDestinationKind kind);
  void duplicate();
  void remove();
  void move(int offset);
  void makeDefault();
  void restoreDefaults();

 private:
  void select(std::optional<Uuid> id);
  void editAgent(const std::function<void(AgentPreferences&)>& edit);
  void refreshRows(const CapturePreferences& preferences);

  std::optional<Uuid> selection_;
  QVBoxLayout* rows_ = nullptr;
  QFormLayout* editorSection_ = nullptr;
  DestinationEditor* editor_ = nullptr;
};

}  // namespace pictrove
