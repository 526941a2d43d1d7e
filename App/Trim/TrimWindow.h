#pragma once
// The window that asks which part of a recording to keep: a preview that can
// play, the filmstrip with its two handles, the start, end and length, and
// Cancel and Save. It never cuts a file: it answers the chosen range, or
// nothing for Cancel, Escape or closing it. Several can be open at once,
// each answering its own caller; each deletes itself once it has answered.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "Platform/PreviewPlayer.h"
#include "App/Trim/TrimSession.h"
#include "Core/Recording/RecordingTrim.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace pictrove {

class Filmstrip;

class TrimWindow final : public QWidget {
  Q_OBJECT

 public:
  using Answer = std::function<void(std::optional<RecordingTrim>)>;
  using PlayerFactory = std::function<std::unique_ptr<PreviewPlayer>(const std::filesystem::path&)>;

  // Inspects the recording off the main thread, then shows a window for it.
  // A file that can't be inspected, or has no length, answers nothing at
  // once and shows nothing. Null `makePlayer` plays through Qt Multimedia.
  static void ask(const std::filesystem::path& recording, TrimSession::Purpose purpose, Answer answer,
                  PlayerFactory makePlayer = nullptr);

  TrimWindow(std::unique_ptr<TrimSession> session, Answer answer);
  ~TrimWindow() override;

  TrimSession& session() { return *session_; }
  Filmstrip* filmstrip() const { return filmstrip_; }
  QToolButton* playButton() const { return play_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QString note() const;
  QString startText() const;
  QString endText() const;
  QString lengthText() const;

  void saveRange();
  void cancel();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Answers once: the session closes and the caller hears the range.
  void finish(std::optional<RecordingTrim> range);
  void refresh();

  std::unique_ptr<TrimSession> session_;
  Answer answer_;
  Filmstrip* filmstrip_ = nullptr;
  QToolButton* play_ = nullptr;
  QLabel* start_ = nullptr;
  QLabel* end_ = nullptr;
  QLabel* length_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace pictrove
