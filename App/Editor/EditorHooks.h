#pragma once
// What the editor offers only once another feature exists: each is left empty
// until that feature fills it, and the editor then hides its control.
#include <functional>
#include <string>

#include <QImage>

class QWidget;

namespace pictrove {

class EditorSession;
class EditorWindowController;

struct EditorHooks {
  // The toolbar's agent, AI and beautify controls for a session.
  std::function<QWidget*(EditorSession&)> agentControls;
  std::function<QWidget*(EditorSession&)> aiControls;
  std::function<QWidget*(EditorSession&)> beautifyButton;
  // Pins the rendered image above other windows.
  std::function<void(const QImage& image, double scale, const std::string& title)> pin;
  // Opens the command palette on an editor window.
  std::function<void(EditorWindowController&)> commandPalette;
};

}  // namespace pictrove
