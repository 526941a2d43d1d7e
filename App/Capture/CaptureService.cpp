// The capture gate and the area, window and full-screen flows.
#include "App/Capture/CaptureService.h"
#include "App/Capture/HeldForSaveFolder.h"

#include <tuple>

#include <QColor>

#include "App/AI/AIController.h"
#include "App/Capture/ScreenshotUnderWay.h"
#include "App/Capture/ScrollingCaptureSession.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/Alerts.h"
#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/DisplayArea.h"
#include "Core/Capture/RememberedArea.h"
#include "Core/Capture/SelfTimer.h"
#include "Core/Settings/PaddingBackground.h"
#include "Core/Base/Rounding.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/DesktopBackend.h"
#include "Platform/PointerInput.h"
#include "Platform/ScreenBackend.h"
#include "Platform/SoundPlayer.h"

namespace pictrove {

// The held-for-folder helper is built from the members, not the parameters, because those have
// been moved from by then. Members are initialised in the order the class declares them, so uses_
// and hooks_ must be declared before heldForSaveFolder_.
CaptureService::CaptureService(Uses uses, Hooks hooks)
    : uses_(std::move(uses)),
      hooks_(std::move(hooks)),
      heldForSaveFolder_(std::make_unique<HeldForSaveFolder>(
          HeldForSaveFolder::Uses{uses_.state, uses_.paths, uses_.history, uses_.toast, uses_.windows, hooks_.reveal},
          savingLane)) {}

// Screenshots still waiting for a name are written here without one. A name that arrives later
// finds the service gone and writes nothing, so without this call they would be lost.
CaptureService::~CaptureService() {
  writeWaitingScreenshots();
  writeScreenshotsUnderWay();
}

// Asks the state on each call, so a callback that runs after a countdown uses the settings as they
// are then, not as they were when the capture began.
const CapturePreferences& CaptureService::preferences() const { return uses_.state.preferences(); }

DesktopAbilities CaptureService::abilities() const {
  return uses_.desktop.abilities();
}

std::optional<std::string> CaptureService::withheld(DesktopAbility ability) const {
  return abilities().withheld(ability);
}

// A missing permission opens the guide instead of an alert. Neither way touches the picking flag:
// the caller still has to end its capture.
void CaptureService::present(const CaptureError& error) {
  if (error.kind == CaptureError::Kind::permissionMissing) {
    hooks_.showPermissionGuide();
    return;
  }
  present(error.message());
}

void CaptureService::present(const std::string& sentence) {
  uses_.alerts.show(tr("Pictrove couldn't finish that").toStdString(), sentence);
}

// The gate for the capture flows. It says false while another capture is picking or when the
// screen may not be read, and then the caller just returns. After true, the flow must call
// endCapture on every way out. The call to repeat goes to the permission hook, which is why
// callers pass themselves with their own arguments.
bool CaptureService::beginCapture(std::function<void()> again) {
  if (uses_.state.isPicking()) return false;
  // Asked only after the picking check, so a capture refused because another is open never reaches
  // the permission hook.
  if (!hooks_.mayReadScreen(std::move(again))) return false;
  uses_.state.setPicking(true);
  uses_.sendToAgent.noteFrontmost();
  return true;
}

void CaptureService::endCapture() {
  // Cleared at once rather than after the files are written, so the next capture can begin while
  // the last is still being saved.
  uses_.state.setPicking(false);
  // Our windows come back once the files are written: coming back, the
  // cards draw anew, which would take the processors from the encoding. A
  // capture begun meanwhile brings them back at its own end.
  whenScreenshotsWritten(this, [this] {
    if (!uses_.state.isPicking()) uses_.surfaces.showOwnWindows();
  });
}

// Passes on a still for every display, keyed by display id, or none at all: the first failed grab
// stops the loop and then is not called. With a failed handler given, that handler must both
// report the error and end the capture; without one, both happen here.
void CaptureService::freezeDisplays(const std::vector<DisplayInfo>& displays, std::function<void(Stills)> then,
                              std::function<void(const CaptureError&)> failed) {
  uses_.surfaces.clearForGrab([this, displays, then = std::move(then), failed = std::move(failed)] {
    Stills stills;
    for (const DisplayInfo& display : displays) {
      GrabResult grab = grabDisplay(display, preferences().showCursorInScreenshots, false);
      if (auto* error = std::get_if<CaptureError>(&grab)) {
        if (failed) return failed(*error);
        present(*error);
        endCapture();
        return;
      }
      stills[display.id] = std::get<GrabbedImage>(grab).image;
    }
    then(std::move(stills));
  });
}

// Grabs the area's whole display afresh and crops it. It has to be called inside a begun capture,
// which it ends on every path, so callers must not end it again. The arguments are copied into the
// callback because the clearing may finish after this function returns.
void CaptureService::deliverArea(const DisplayArea& area, const std::optional<std::string>& appName,
                                 bool beepIfEmpty) {
  uses_.surfaces.clearForGrab([this, area, appName, beepIfEmpty] {
    GrabResult grab = grabDisplay(area.display, preferences().showCursorInScreenshots, false);
    if (auto* error = std::get_if<CaptureError>(&grab)) {
      present(*error);
      endCapture();
      return;
    }
    // Clipped to the grab itself rather than the display's stated size.
    const QImage& image = std::get<GrabbedImage>(grab).image;
    auto pixels = CaptureGeometry::pixelRect(area.rect, area.display.scale,
                                             Size{double(image.width()), double(image.height())});
    auto crop = pixels ? ImageCompositing::crop(image, *pixels) : std::nullopt;
    // An area with no pixels in the grab gives no crop. Only callers that asked for it get a beep;
    // the capture ends either way.
    if (crop) deliverScreenshot(*crop, area.display.scale, CaptureMode::area, appName);
    else if (beepIfEmpty) hooks_.beep();
    endCapture();
  });
}

void CaptureService::captureArea(std::optional<int> timer) { captureAreaFor(AreaPurpose::screenshot, timer); }

// The area is picked over frozen stills, then cropped from that still or, after a countdown, from
// a new grab of the same display. The purpose and timer go into the repeated call, so a retry
// after the permission question is the same capture.
void CaptureService::captureAreaFor(AreaPurpose purpose, std::optional<int> timer) {
  if (!beginCapture([this, purpose, timer] { captureAreaFor(purpose, timer); })) return;
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  freezeDisplays(displays, [this, displays, purpose, timer](Stills stills) {
    uses_.surfaces.pickArea(displays, stills, purpose,
                                [this, timer](std::optional<AreaSelection> selection) {
      if (!selection || !selection->frozenImage) {
        endCapture();
        return;
      }
      // Remembered before any countdown, so a cancelled one still leaves it.
      RememberedArea(selection->display, selection->rect).save(uses_.defaults);
      // A timer passed in wins over the preference even when it is 0. With a preference of 5, a
      // timer of 0 uses the frozen still at once, while no timer at all counts down from 5.
      int seconds = timer ? *timer : preferences().captureModes.selfTimer;
      DisplayInfo display = selection->display;
      Rect rect = selection->rect;
      // The picture comes back for the whole display, so the rectangle picked earlier still
      // applies to it. Nothing comes back after a cancel or a failed grab, and the capture then
      // just ends.
      selfTimedDisplayImage(display, *selection->frozenImage, seconds,
                            [this, display, rect](std::optional<QImage> image) {
        if (image) {
          auto pixels = CaptureGeometry::pixelRect(rect, display.scale, display.pixelSize());
          auto crop = pixels ? ImageCompositing::crop(*image, *pixels) : std::nullopt;
          if (crop) deliverScreenshot(*crop, display.scale, CaptureMode::area, std::nullopt);
        }
        endCapture();
      });
    });
  });
}

// Calls then with the display's picture, or with nothing when the countdown was cancelled or the
// grab failed. It leaves the capture open for the caller to end.
void CaptureService::selfTimedDisplayImage(const DisplayInfo& display, const QImage& frozen, int seconds,
                                     std::function<void(std::optional<QImage>)> then) {
  // Zero or a negative number means no countdown, and the still the person picked over is the
  // picture itself.
  if (seconds < 1) {
    then(frozen);
    return;
  }
  uses_.surfaces.countdown(SelfTimer::ticks(seconds), [this, display, then = std::move(then)](bool ranOut) {
    if (!ranOut) {
      then(std::nullopt);
      return;
    }
    // The picture is the screen as it is when the countdown ends.
    grabForDelivery({display}, false, [this, then](std::vector<GrabResult> grabs) {
      // One display was asked for, and a grab adds its result, image or error, before the loop
      // stops, so front() is there to read.
      if (auto* error = std::get_if<CaptureError>(&grabs.front())) {
        present(*error);
        then(std::nullopt);
        return;
      }
      then(std::get<GrabbedImage>(grabs.front()).image);
    });
  });
}

// Tries first to grab around our own windows and, where that can't be done, clears them away and
// grabs then. The results follow the order of the displays and stop after the first error: with
// three displays and a failure on the second, there are two entries, an image and an error.
// Callers must go by the number of results, not of displays.
void CaptureService::grabForDelivery(const std::vector<DisplayInfo>& displays, bool fullScreen,
                               std::function<void(std::vector<GrabResult>)> then) {
  bool cursor = preferences().showCursorInScreenshots;
  // Returns false only before then has been called, so the second way below can start over without
  // delivering twice.
  auto around = [this, displays, fullScreen, cursor, then] {
    std::vector<GrabResult> grabs;
    for (const DisplayInfo& display : displays) {
      auto grab = uses_.screen.grabAroundOwnWindows(display, cursor, preferences().cleanCapture, fullScreen);
      // One display that can't be grabbed this way gives up the attempt for all, dropping the
      // grabs already made. An error is different: it counts as a result and is delivered.
      if (!grab) return false;
      grabs.push_back(std::move(*grab));
      if (std::holds_alternative<CaptureError>(grabs.back())) break;
    }
    then(std::move(grabs));
    return true;
  };
  uses_.surfaces.clearAroundOwnWindows(std::move(around), [this, displays, fullScreen, cursor, then] {
    ScreenBackend::Grabber grabber = uses_.screen.offThreadGrabber();
    const bool offThread = bool(grabber);
    if (!offThread)
      grabber = [this](const DisplayInfo& display, bool showCursor, const CleanCapturePreferences&, bool whole) {
        return grabDisplay(display, showCursor, whole);
      };
    // Everything the grabs need is copied in beforehand, the clean preferences too, so a job in
    // the lane doesn't read the service's settings from another thread.
    auto grabAll = [grabber, displays, cursor, clean = preferences().cleanCapture, fullScreen] {
      std::vector<GrabResult> grabs;
      for (const DisplayInfo& display : displays) {
        grabs.push_back(grabber(display, cursor, clean, fullScreen));
        if (std::holds_alternative<CaptureError>(grabs.back())) break;
      }
      return grabs;
    };
    // The server's copy of a whole screen holds up only the grabs' lane; our
    // windows stay off screen until the capture ends.
    if (offThread) Background::run(Background::lane("Screen grabs"), this, std::move(grabAll), then);
    else then(grabAll());
  });
}

// The missing ability is looked at before beginCapture, because both alternatives begin a capture
// of their own and would be refused by a flag set here.
void CaptureService::captureWindow() {
  if (withheld(DesktopAbility::windowList)) {
    // No window list to pick from: the desktop's own picker where it has
    // one, else an area, the picker saying why (a notice would be under it).
    if (uses_.screen.picksWindows()) return captureWindowWithDesktopPicker();
    return captureAreaFor(AreaPurpose::windowAsArea, std::nullopt);
  }
  if (!beginCapture([this] { captureWindow(); })) return;
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  // These stills are only for picking over; the window itself is grabbed anew in deliverWindow,
  // after any countdown.
  freezeDisplays(displays, [this, displays](Stills stills) {
    uses_.surfaces.pickWindow(displays, stills, [this](std::optional<WindowCandidate> window) {
      if (!window) {
        endCapture();
        return;
      }
      auto capture = [this, window = *window] { deliverWindow(window); };
      // Chosen before the countdown, captured after it.
      afterSelfTimer(std::move(capture));
    });
  });
}

// The desktop's picker gives back the finished picture, so there is no self-timer and no app name
// here. No result means nothing to deliver, while an error is presented by deliverWindowImage.
void CaptureService::captureWindowWithDesktopPicker() {
  if (!beginCapture([this] { captureWindowWithDesktopPicker(); })) return;
  uses_.surfaces.hideOwnWindows([this] {
    uses_.screen.pickWindow([this](std::optional<GrabResult> grab) {
      if (grab) deliverWindowImage(*grab, std::nullopt);
      endCapture();
    });
  });
}

// Expects a begun capture and ends it. The grab waits for takeWindowStill to call back, and both
// get the same window id and the shadow preference.
void CaptureService::deliverWindow(const WindowCandidate& window) {
  uses_.surfaces.clearForGrab([this, window] {
    uses_.screen.takeWindowStill(window.id, preferences().windowShadow, [this, window] {
      GrabResult grab = uses_.screen.grabWindow(window.id, preferences().windowShadow);
      // Noted only when the grab gave an image, so a failed one leaves no window behind for the
      // agent.
      if (std::holds_alternative<GrabbedImage>(grab)) uses_.sendToAgent.noteWindow(window);
      deliverWindowImage(grab, window.appName);
      endCapture();
    });
  });
}

// Presents an error or delivers the picture, with padding if set. It never ends the capture; both
// callers do that right after it returns.
void CaptureService::deliverWindowImage(const GrabResult& grab, const std::optional<std::string>& appName) {
  if (auto* error = std::get_if<CaptureError>(&grab)) {
    present(*error);
    return;
  }
  const GrabbedImage& shot = std::get<GrabbedImage>(grab);
  QImage image = shot.image;
  // The preference is multiplied by the shot's scale to get pixels: 20 at scale 2 gives 40.
  // Anything that rounds to less than 1 skips the padding step.
  auto padding = static_cast<int>(Rounding::roundedInt(double(preferences().windowPadding) * shot.scale));
  if (padding >= 1) {
    std::optional<QColor> background;
    // A background preference that yields no colour leaves the optional empty, and the padding is
    // made without one.
    if (auto c = rgba(preferences().windowPaddingBackground))
      background = QColor::fromRgbF(float((*c)[0]), float((*c)[1]), float((*c)[2]), float((*c)[3]));
    // If the padding can't be made, the picture is delivered without it rather than lost.
    if (auto padded = ImageCompositing::pad(image, padding, background)) image = *padded;
  }
  deliverScreenshot(image, shot.scale, CaptureMode::window, appName);
}

GrabResult CaptureService::grabDisplay(const DisplayInfo& display, bool showCursor, bool fullScreen) {
  return uses_.screen.grabCleanDisplay(display, showCursor, preferences().cleanCapture, fullScreen);
}

// The displays are chosen before the self-timer starts, so moving the pointer to another display
// during the countdown doesn't change what is captured.
void CaptureService::captureFullScreen() {
  if (!beginCapture([this] { captureFullScreen(); })) return;
  std::vector<DisplayInfo> all = uses_.screen.displays();
  std::vector<DisplayInfo> targets;
  // When no display is found under the pointer, the targets stay empty; the grab then gives no
  // results, nothing is delivered and the capture simply ends.
  if (preferences().fullScreenScope == FullScreenScope::allDisplays) targets = all;
  else if (auto display = CaptureGeometry::display(uses_.screen.pointerLocation(), all)) targets = {*display};

  auto capture = [this, targets] {
    grabForDelivery(targets, true, [this, targets](std::vector<GrabResult> grabs) {
      // Each display is a capture of its own; a failure keeps those before it.
      for (std::size_t i = 0; i < grabs.size(); ++i) {
        if (auto* error = std::get_if<CaptureError>(&grabs[i])) {
          present(*error);
          break;
        }
        // The index fits both lists because results come in the order of the targets. With two
        // displays and an error on the second, the first is delivered with its own scale before
        // the error is presented.
        deliverScreenshot(std::get<GrabbedImage>(grabs[i]).image, targets[i].scale, CaptureMode::fullScreen,
                          std::nullopt);
      }
      endCapture();
    });
  };
  afterSelfTimer(std::move(capture));
}

// Runs the capture at once when the timer is 0 or less. The function passed in must end the
// capture itself; only a cancelled countdown is ended here.
void CaptureService::afterSelfTimer(std::function<void()> capture) {
  int seconds = preferences().captureModes.selfTimer;
  if (seconds <= 0) {
    capture();
    return;
  }
  uses_.surfaces.countdown(SelfTimer::ticks(seconds), [this, capture = std::move(capture)](bool ranOut) {
    if (ranOut) capture();
    else endCapture();
  });
}

// Capture and Send to Agent: an area picked over frozen displays goes
// straight to the default destination with the context of the window that
// was in front. No file, history entry or card.
void CaptureService::captureAndSendToAgent() {
  // Taken first, while the person's window is still in front.
  std::optional<CaptureContext> context = SendToAgentService::frontmostContext(uses_.screen, hooks_.now());
  if (!beginCapture([this] { captureAndSendToAgent(); })) return;
  std::vector<DisplayInfo> displays = uses_.screen.displays();
  freezeDisplays(displays, [this, displays, context](Stills stills) {
    uses_.surfaces.pickArea(displays, stills, AreaPurpose::sendToAgent,
                            [this, context](std::optional<AreaSelection> selection) {
      if (!selection || !selection->frozenImage) {
        endCapture();
        return;
      }
      // Saved to the same place as an ordinary area pick, so Capture Same Area can repeat this one
      // too.
      RememberedArea(selection->display, selection->rect).save(uses_.defaults);
      const DisplayInfo& display = selection->display;
      // Cropped straight from the frozen still, so what is sent is what the person saw while
      // picking; there is no second grab and no countdown.
      auto pixels = CaptureGeometry::pixelRect(selection->rect, display.scale, display.pixelSize());
      auto crop = pixels ? ImageCompositing::crop(*selection->frozenImage, *pixels) : std::nullopt;
      if (!crop) {
        endCapture();
        return;
      }
      // Played only once there is a crop to send, so a cancelled or empty pick stays silent.
      if (preferences().playSound) uses_.sound.play(SoundPlayer::Sound::screenCapture);
      SendToAgentService& agents = uses_.sendToAgent;
      agents.send(*crop, display.scale, context, std::nullopt, uses_.ai.canRun(AIFeature::autoRedact), std::nullopt);
      endCapture();
    });
  });
}

}  // namespace pictrove
