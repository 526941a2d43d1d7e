#pragma once
// The Explain This Error windows: one per captured error, each explaining at
// once. A closed window stops its request and stays listed until the next
// opening.
#include <memory>
#include <vector>

#include <QWidget>

#include "App/AI/ExplainErrorSession.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace pictrove {

class AnswerPanel;
class AIController;
class ClipboardWriter;

class ExplainErrorWindow final : public QWidget {
  Q_OBJECT

 public:
  ExplainErrorWindow(std::unique_ptr<ExplainErrorSession> session, ClipboardWriter& clipboard);
  ~ExplainErrorWindow() override;

  ExplainErrorSession& session() { return *session_; }
  QToolButton* textToggle() const { return toggle_; }
  QPlainTextEdit* readText() const { return text_; }
  QLabel* disclosureLine() const { return disclosure_; }
  AnswerPanel& panel() const { return *panel_; }
  void refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<ExplainErrorSession> session_;
  QToolButton* toggle_;
  QPlainTextEdit* text_;
  QLabel* disclosure_;
  AnswerPanel* panel_;
};

namespace ExplainErrorWindows {

std::vector<std::unique_ptr<ExplainErrorWindow>>& windows(AIController& ai);
// Opens a further window for the session and starts explaining.
ExplainErrorWindow& show(AIController& ai, std::unique_ptr<ExplainErrorSession> session);

}  // namespace ExplainErrorWindows
}  // namespace pictrove
