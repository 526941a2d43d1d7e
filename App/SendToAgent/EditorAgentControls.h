#pragma once
// The editor toolbar's agent group: Send to Agent (a click sends to the
// default destination, its arrow lists them), Copy as Instructions and Ask AI.
// Each shows only while its action is on (Ask AI also needs its switch and an
// engine), and follows the settings as they change.
#include <QWidget>

class QToolButton;

namespace pictrove {

class EditorSession;

class EditorAgentControls final : public QWidget {
  Q_OBJECT

 public:
  explicit EditorAgentControls(EditorSession& session, QWidget* parent = nullptr);

  QToolButton* sendButton() const { return send_; }
  QToolButton* copyButton() const { return copy_; }
  QToolButton* askButton() const { return ask_; }

 private:
  void update();
  void fillMenu();

  EditorSession& session_;
  QToolButton* send_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* ask_ = nullptr;
};

}  // namespace pictrove
