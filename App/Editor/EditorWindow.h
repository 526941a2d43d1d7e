#pragma once
// The editor's top-level window: turns Ctrl key presses into editor commands
// before any child sees them, and asks its controller before it closes.
#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "App/Editor/EditorCommand.h"

namespace pictrove {

class EditorWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit EditorWindow(QWidget* parent = nullptr);
  ~EditorWindow() override;

  // True when a controller handled the command.
  std::function<bool(EditorCommand)> onCommand;
  // Whether the window may close now; it closes when empty.
  std::function<bool()> shouldClose;
  std::function<void()> willClose;
  std::function<void()> didResize;
  // The in-place text field, whose own editing keys win while it has the focus.
  std::function<bool(const QWidget* focus)> isTextField;

  // The command for Ctrl with `key` (lower case), with or without Shift.
  static std::optional<EditorCommand> keyCommand(const QString& key, bool shift);
  // The typing action Ctrl with `key` means inside a text field.
  static bool isTextAction(const QString& key, bool shift);

  // Handles a key press as a Ctrl key equivalent; false leaves it to the
  // standard handling.
  bool performKeyEquivalent(const class QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace pictrove
