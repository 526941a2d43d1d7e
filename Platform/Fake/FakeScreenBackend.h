#pragma once
#include <map>

#include "Platform/ScreenBackend.h"

namespace pictrove {

// Displays, windows and images set by a test; grabs are cut from the images.
class FakeScreenBackend final : public ScreenBackend {
 public:
  std::vector<DisplayInfo> displayList;
  std::vector<WindowCandidate> windowList;
  std::map<std::uint32_t, QImage> displayImages;  // by display id
  std::map<std::uint32_t, QImage> windowImages;   // by window id
  Point pointer;
  std::optional<CaptureError> failure;  // every grab fails with it when set
  int grabCount = 0;
  bool onlyBackground = false;  // what showsOnlyBackground answers
  bool compositing = false;     // what composites answers
  bool keepsContents = false;   // what keepWindowContents was last told
  std::optional<std::chrono::milliseconds> hold;  // what changeHold answers
  std::function<void()> keepingContents;  // runs when it is told anew
  std::optional<WindowCandidate> front;  // what frontmostWindow answers
  // The desktop's own window picker, where it has one: the window's picture,
  // none when the person cancels it.
  bool desktopPicksWindows = false;
  std::optional<QImage> desktopPickedWindow;
  int stillsTaken = 0;
  std::optional<QImage> wallpaper;  // the root window's published picture
  int answersForgotten = 0;
  // Runs in every grab of a display: a slow screen, say.
  std::function<void()> whileGrabbing;
  // What the desktop says when asked to forget the person's answer.
  std::optional<std::string> forgetProblem;

  std::vector<DisplayInfo> displays() override { return displayList; }
  std::optional<QImage> desktopPicture(const DisplayInfo&) override { return wallpaper; }
  std::vector<WindowCandidate> windowsFrontToBack() override { return windowList; }
  std::optional<WindowCandidate> frontmostWindow() override { return front; }
  GrabResult grabDisplay(const DisplayInfo& display, bool) override {
    ++grabCount;
    if (whileGrabbing) whileGrabbing();
    if (failure) return *failure;
    auto it = displayImages.find(display.id);
    if (it == displayImages.end()) return CaptureError::noDisplay();
    return GrabbedImage{it->second, display.scale};
  }
  GrabResult grabWindow(std::uint32_t id, bool) override {
    ++grabCount;
    if (failure) return *failure;
    auto it = windowImages.find(id);
    if (it == windowImages.end()) return CaptureError::windowGone();
    return GrabbedImage{it->second, 1};
  }
  void takeStill(std::function<void()> ready) override {
    ++stillsTaken;
    // The desktop still asking the person: the test answers with `heldStill`.
    if (holdStills) heldStill = std::move(ready);
    else ready();
  }
  bool holdStills = false;
  std::function<void()> heldStill;
  void forgetStillsAnswer(std::function<void(std::optional<std::string>)> done) override {
    ++answersForgotten;
    done(forgetProblem);
  }
  bool picksWindows() const override { return desktopPicksWindows; }
  void pickWindow(std::function<void(std::optional<GrabResult>)> done) override {
    if (!desktopPickedWindow) return done(std::nullopt);
    done(GrabResult(GrabbedImage{*desktopPickedWindow, 1}));
  }
  Point pointerLocation() override { return pointer; }
  bool probeGrab() override { return !failure || failure->kind != CaptureError::Kind::permissionMissing; }
  // Displays side by side from the origin, as the fakes' frames are laid out.
  Rect primaryScreenRect() override {
    if (displayList.empty()) return {};
    const Rect& f = displayList.front().frame;
    return {0, 0, f.width(), f.height()};
  }
  std::int32_t ownPid() const override { return 4242; }
  bool showsOnlyBackground(const std::vector<Rect>&) override { return onlyBackground; }
  bool composites() override { return compositing; }
  std::optional<std::chrono::milliseconds> changeHold() const override { return hold; }
  void keepWindowContents(bool on) override {
    if (on == keepsContents) return;
    keepsContents = on;
    if (keepingContents) keepingContents();
  }
};

}  // namespace pictrove
