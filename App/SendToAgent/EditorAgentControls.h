#pragma once
// The editor toolbar's agent group: Send to Agent (a click sends to the
// default destination, its arrow lists them) and Copy as Instructions. Each
// shows only while its action is on, and follows the settings as they change.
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

 private:
  void update();
  void fillMenu();

  EditorSession& session_;
  QToolButton* send_ = nullptr;
  QToolButton* copy_ = nullptr;
};

}  // namespace pictrove
