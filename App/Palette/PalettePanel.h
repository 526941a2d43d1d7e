#pragma once
// The palette's window: frameless, above other windows, 560 × 400, an opaque
// rounded panel that looks right without a compositor. It takes the keys the
// palette acts on before the search field sees them.
#include <functional>
#include <optional>

#include <QWidget>

#include "App/Shell/KeyFocus.h"

class QKeyEvent;

namespace pictrove {

class OwnWindows;

enum class PaletteKey { up, down, run, escape, toggle };

class PalettePanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 560;
  static constexpr int height = 400;
  static constexpr int radius = 20;

  PalettePanel();
  ~PalettePanel() override;

  // Answers whether it took the key; unset or false lets it reach the field.
  std::function<bool(PaletteKey)> onKey;
  // Told once the panel, after having had the focus, loses it.
  std::function<void()> onResignKey;

  // The palette key of a press: Up, Down, Return, keypad Enter and Escape
  // without modifiers, Ctrl+K; none for every other (Shift+Return, Ctrl+Shift+K…).
  static std::optional<PaletteKey> keyOf(const QKeyEvent& event);

  // Shows the panel and asks the window system for the focus as of the key
  // press at `time`.
  void present(OwnWindows& windows, std::uint32_t time);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  KeyFocus focus_;
};

}  // namespace pictrove
