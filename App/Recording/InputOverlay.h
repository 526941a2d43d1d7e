#pragma once
// Clicks as short-lived rings and key presses as a label near the bottom of
// what is recorded, drawn over the recorded display so they are part of the
// video. The X
// server grabs every window on the screen, so the overlay is recorded like
// any other; without a compositor nothing is see-through, so the window is
// cut to what it draws now and hidden while it draws nothing.
#include <chrono>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "Core/Recording/KeystrokeStream.h"
#include "Core/Recording/SecureInput.h"
#include "Platform/InputSource.h"

namespace pictrove {

class InputOverlay final : public QWidget {
 public:
  static constexpr int ringSide = 44;
  static constexpr double ringSeconds = 0.5;
  static constexpr std::chrono::milliseconds labelShown{1200};

  struct Options {
    bool clicks = false;
    bool keys = false;
    bool allKeys = false;
    // A compositing manager shows see-through pixels: rings fade as they go.
    bool seeThrough = false;
  };
  // Answers, on the GUI thread, what holds the keyboard in a process.
  using FocusReader = std::function<void(std::int32_t pid, QObject* context,
                                         std::function<void(SecureInput::FocusedField)> done)>;

  // `frame` is the display's frame and `recorded` what is recorded of it
  // (the area, or the display), both in screen coordinates.
  InputOverlay(const QRect& frame, const QRect& recorded, Options options, InputSource& source, FocusReader focus);
  ~InputOverlay() override;

  void start();
  void stop();
  // Keys show only while the accessibility bus answers, so that a password
  // field can be told apart; until then none do.
  void allowKeys(bool allowed) { keysAllowed_ = allowed; }
  bool isStarted() const { return started_; }

  // One ring at a point of the overlay; a right click has an ink stroke.
  void ring(QPoint at, bool secondary);
  // Shows `text` in the key label and hides it `labelShown` after the last call.
  void showKeys(const QString& text);

  QString labelText() const { return labelText_; }
  bool labelShowing() const { return labelShowing_; }
  QRect labelRect() const { return labelRect_; }
  struct Ring {
    QPoint centre;
    bool secondary = false;
    double startedAt = 0;  // seconds on `clock_`
  };
  const std::vector<Ring>& rings() const { return rings_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void click(const InputClick& click);
  void key(const InputKey& key);
  void tick();
  double seconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }
  // Cuts the window to what it draws and hides it while that is nothing.
  void reshape();

  QRect frame_;
  QRect recorded_;  // in the overlay's own coordinates
  Options options_;
  InputSource& source_;
  FocusReader focus_;
  KeystrokeStream stream_;
  bool started_ = false;
  bool keysAllowed_ = false;
  QElapsedTimer clock_;
  QTimer animation_;
  QTimer hideLabel_;
  std::vector<Ring> rings_;
  QString labelText_;
  QRect labelRect_;
  bool labelShowing_ = false;
};

}  // namespace pictrove
