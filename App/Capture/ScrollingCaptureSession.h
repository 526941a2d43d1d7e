#pragma once
// One scrolling capture of an area the person picked: it grabs the area
// about eight times a second while the page under it scrolls, stitches the
// frames on a worker thread, and answers with the tall image, or none when
// the person cancelled or a frame failed. An outline marks the area and a
// floating panel beside it steers the session.
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QObject>
#include <QRect>

#include "App/Capture/ScrollControlState.h"
#include "Core/Base/Geometry.h"
#include "Core/Capture/CaptureError.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Capture/ScrollNotches.h"
#include "Core/Capture/ScrollSession.h"

namespace pictrove {

class AgentToast;
class OwnWindows;
class ScreenBackend;
class PointerInput;
class RecordingBorderWindow;
class ScrollControlPanel;
class ScrollStitchWorker;

class ScrollingCaptureSession final : public QObject {
 public:
  enum class Ending { done, cancelled };

  // `rect` is the area in the display's own points (origin at its top-left);
  // a frame that can't be grabbed is told through `present`.
  ScrollingCaptureSession(ScreenBackend& screen, OwnWindows& windows, AgentToast& toast,
                          std::function<void(const CaptureError&)> present, PointerInput& pointer, DisplayInfo display,
                          Rect rect);
  ~ScrollingCaptureSession() override;

  // Shows the outline and the panel and runs until the session ends; `done`
  // then gets the stitched image or none, once, with the windows gone.
  void run(std::function<void(std::optional<QImage>)> done);

  // For tests: the panel and the state it shows while the session runs.
  ScrollControlPanel* control() const { return control_.get(); }
  const ScrollControlState& state() const { return state_; }

 private:
  void show();
  // The pixels of the area a frame holds: without the panel's band when the
  // panel had to go inside the area.
  std::optional<Rect> framePixels() const;
  // One grabbed frame; none after a failure, which ends the session.
  std::optional<QImage> frame();
  void next();
  void afterWait();
  void stitched(ScrollStep step, int height);
  bool postScroll();
  void toggleScrollForYou();
  bool pointerInArea();
  QRect screenArea() const;
  void finish();
  void tearDown();

  ScreenBackend& screen_;
  OwnWindows& windows_;
  AgentToast& toast_;
  std::function<void(const CaptureError&)> present_;
  PointerInput& pointer_;
  DisplayInfo display_;
  Rect rect_;
  ScrollControlState state_;
  ScrollSession session_;
  ScrollNotches notches_;
  std::optional<Ending> ending_;
  std::unique_ptr<RecordingBorderWindow> outline_;
  std::unique_ptr<ScrollControlPanel> control_;
  std::unique_ptr<ScrollStitchWorker> worker_;
  // The panel's band inside the area, in screen coordinates; empty when it lies outside.
  QRect panelBand_;
  int frameHeight_ = 0;
  // Whether a scroll was posted before the frame being stitched.
  bool scrolled_ = false;
  std::function<void(std::optional<QImage>)> done_;
};

}  // namespace pictrove
