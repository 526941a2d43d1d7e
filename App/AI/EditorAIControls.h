#pragma once
// The editor toolbar's AI row: Copy Text, Hide Sensitive Info and Translate,
// each shown while its AI switch and its action are on, and a short note of
// what Hide Sensitive Info did. The whole row is disabled while one runs.
#include <QWidget>

class QLabel;
class QToolButton;

namespace pictrove {

class EditorSession;

class EditorAIControls final : public QWidget {
  Q_OBJECT

 public:
  explicit EditorAIControls(EditorSession& session, QWidget* parent = nullptr);

  QToolButton* copyTextButton() const { return copyText_; }
  QToolButton* hideButton() const { return hide_; }
  QToolButton* translateButton() const { return translate_; }
  QLabel* note() const { return note_; }
  bool isWorking() const { return working_; }

  // How long the note stays, in milliseconds.
  int noteTime = 3'000;

  static QString noteText(int found);

 private:
  void update();
  void setWorking(bool working);

  EditorSession& session_;
  QLabel* note_ = nullptr;
  QToolButton* copyText_ = nullptr;
  QToolButton* hide_ = nullptr;
  QToolButton* translate_ = nullptr;
  bool working_ = false;
};

}  // namespace pictrove
