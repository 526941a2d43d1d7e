#pragma once
// The Ask AI windows: one per session, as many as were opened. A closed
// window stops its request and stays listed until the next opening.
#include <memory>
#include <vector>

#include <QWidget>

#include "App/AI/AskAISession.h"

class QLabel;
class QPlainTextEdit;

namespace pictrove {

class AnswerPanel;
class AIController;
class ClipboardWriter;

class AskAIWindow final : public QWidget {
  Q_OBJECT

 public:
  AskAIWindow(std::unique_ptr<AskAISession> session, ClipboardWriter& clipboard);
  ~AskAIWindow() override;

  AskAISession& session() { return *session_; }
  QPlainTextEdit* questionField() const { return question_; }
  QLabel* disclosureLine() const { return disclosure_; }
  AnswerPanel& panel() const { return *panel_; }
  void refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitQuestion();

  std::unique_ptr<AskAISession> session_;
  QPlainTextEdit* question_;
  QLabel* disclosure_;
  AnswerPanel* panel_;
};

namespace AskAIWindows {

// The windows opened in this run, strong references; main thread only.
std::vector<std::unique_ptr<AskAIWindow>>& windows(AIController& ai);
// Opens a further window for the session; windows no longer shown are let go.
AskAIWindow& show(std::unique_ptr<AskAISession> session);

}  // namespace AskAIWindows
}  // namespace pictrove
