#pragma once
// The repro window of one recording: its steps, the output picker, the
// preview of the chosen output, Copy and the output's save.
#include <memory>

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pictrove {

class ReproSession;

class ReproWindow final : public QWidget {
 public:
  explicit ReproWindow(std::unique_ptr<ReproSession> session);
  ~ReproWindow() override;

  ReproSession& session() const { return *session_; }
  // Shows, raises and activates the window.
  void bringForward();
  // Reads the recording's length off the GUI thread into the session.
  void readDuration();

  QPushButton* primaryButton() const { return primary_; }
  QPlainTextEdit* preview() const { return preview_; }
  QLabel* summary() const { return summary_; }
  QLabel* warning() const { return warning_; }
  QWidget* ticketRow() const { return ticketRow_; }

 private:
  void refresh();
  QString summaryText() const;

  std::unique_ptr<ReproSession> session_;
  QLabel* summary_ = nullptr;
  QLineEdit* title_ = nullptr;
  QButtonGroup* outputs_ = nullptr;
  QWidget* ticketRow_ = nullptr;
  QLineEdit* ticketID_ = nullptr;
  QComboBox* priority_ = nullptr;
  QPlainTextEdit* preview_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* spinner_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* primary_ = nullptr;
};

}  // namespace pictrove
