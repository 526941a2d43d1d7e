#pragma once
// The lower half of the Ask AI and Explain This Error windows: the answer as
// it grows, the problem line and the row of Copy, Stop and the window's own
// button. It follows the session's state and never changes it itself.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pictrove {

class AnswerSession;
class ClipboardWriter;

class AnswerPanel final : public QWidget {
  Q_OBJECT

 public:
  struct Behaviour {
    // The answer area's text while there is no answer.
    std::function<QString()> placeholder;
    // Shown on the problem line when the last request left none.
    std::function<std::optional<std::string>()> standingProblem;
    // The button shown while no request runs, and whether it may be pressed.
    QString startTitle;
    std::function<bool()> canStart;
    std::function<void()> start;
    bool startIsProminent = false;
  };

  AnswerPanel(AnswerSession& session, ClipboardWriter& clipboard, Behaviour behaviour, QWidget* parent = nullptr);

  // Reads the session (and whatever the behaviour reads) again.
  void refresh();

  QPlainTextEdit* answerArea() const { return answer_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* startButton() const { return start_; }

  // The longest paragraph the answer area lays out as one: it lays out a
  // paragraph whole at every change, so one long run without a line break
  // would be laid out again, all of it, for each piece that comes. Longer
  // runs go into paragraphs of this size, cut at a space where there is one.
  static constexpr int longestParagraph = 2048;

 private:
  // Adds `text` at the end of the answer area, in paragraphs of at most
  // `longestParagraph`.
  void append(const QString& text);

  AnswerSession& session_;
  ClipboardWriter& clipboard_;
  Behaviour behaviour_;
  QPlainTextEdit* answer_;
  QLabel* problem_;
  QProgressBar* progress_;
  QPushButton* copy_;
  QPushButton* stop_;
  QPushButton* start_;
  // The answer the area shows, when it shows one.
  std::optional<std::string> shown_;
  // A growing answer is shown once a frame, however many pieces came.
  QTimer nextFrame_;
};

// The window look both windows share: paper background, accent tint.
void applyAnswerWindowLook(QWidget& window);
// Centres the window on the screen, shows it in front and activates it.
void bringUp(QWidget& window);

// Lets go of the windows of `open` no longer shown, then adds and brings up
// `window`: every call opens a further window.
template <class Window>
Window& showFurther(std::vector<std::unique_ptr<Window>>& open, std::unique_ptr<Window> window) {
  std::erase_if(open, [](const std::unique_ptr<Window>& w) { return !w->isVisible(); });
  open.push_back(std::move(window));
  bringUp(*open.back());
  return *open.back();
}

// A caption-font label in `color`'s current value, wrapped, plain text.
QLabel* answerCaption(const QString& text, bool warning);

}  // namespace pictrove
