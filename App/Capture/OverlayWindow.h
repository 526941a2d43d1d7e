#pragma once
#include <QWidget>

#include "App/Shell/KeyboardGrab.h"

#include "Core/Capture/DisplayInfo.h"

namespace pictrove {

// A borderless window over one whole display, above everything, outside the
// window manager's care, holding a picker's view. It takes the keyboard when
// made key, so Escape reaches the picker wherever the focus was.
class OverlayWindow final : public QWidget {
 public:
  static constexpr const char* title = "Pictrove Picker";

  // `screenRect` is the display in the window system's screen coordinates.
  OverlayWindow(const DisplayInfo& display, const QRect& screenRect, QWidget* content);
  ~OverlayWindow() override;

  const DisplayInfo& display() const { return display_; }
  QWidget* content() const { return content_; }

  // Shows it over its display: where it is put, or, where the desktop places
  // windows itself, full screen on that display's output.
  void showOver(bool placesWindows);

  // Shows it in front and takes the keyboard.
  void makeKey();

 private:
  DisplayInfo display_;
  QWidget* content_;
  KeyboardGrab keyboard_{*this};
};

}  // namespace pictrove
