#pragma once
// While a settings row records a shortcut: the global shortcuts are off, the
// keyboard is the window's, and every key press goes to the row, so a
// combination that is already a shortcut is recorded, not run. Recording
// also ends when the window goes behind another or the page hides.
#include <functional>
#include <memory>

#include <QObject>

class QKeyEvent;
class QWidget;

namespace pictrove {

class HotkeyCenter;
class KeyboardGrab;

class ShortcutRecorder final : public QObject {
  Q_OBJECT

 public:
  ShortcutRecorder(QWidget& page, HotkeyCenter& hotkeys);
  ~ShortcutRecorder() override;

  bool isRecording() const { return recording_; }
  // `ended` is told when recording ends by itself, not by stop().
  void start(std::function<void(const QKeyEvent&)> press, std::function<void()> ended);
  void stop();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void end();

  QWidget& page_;
  HotkeyCenter& hotkeys_;
  bool recording_ = false;
  std::function<void(const QKeyEvent&)> press_;
  std::function<void()> ended_;
  std::unique_ptr<KeyboardGrab> grab_;
  QObject* watchedWindow_ = nullptr;
};

}  // namespace pictrove
