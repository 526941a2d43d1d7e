/*
 * Checks the size and position of the camera bubble in a recording, and what the app does and says
 * for each camera permission. Margin and side come from the recorded area, frame combines them
 * with a corner and snaps to device pixels, and windowFrame converts the result to screen
 * coordinates. The two systems differ: inside an area y grows downwards, on the screen it grows
 * upwards. The permission functions are checked as plain mappings from an authorization value.
 */
#include <gtest/gtest.h>

#include "Core/Recording/CameraBubbleLayout.h"
#include "Core/Recording/CameraPermission.h"

namespace pictrove {
namespace {

TEST(CameraBubbleLayout, MarginAndSideFollowTheAreasShortSide) {
  struct Case {
    CameraBubbleSize size;
    Size area;
    double margin;
    double side;
  };
  // The margin is 5 % of the short side with a ceiling of 24: 300 gives 15, and 1080 would give 54
  // but stays at 24. The bubble is held to 40 % of the short side, raised to 48 if that is less,
  // and finally limited to the room between the margins, 40 - 2 × 2 = 36. An area with a zero or
  // negative side yields 0 for both.
  const Case cases[] = {
      {CameraBubbleSize::medium, {1920, 1080}, 24, 180},
      {CameraBubbleSize::large, {300, 400}, 15, 120},  // 40 % of 300
      {CameraBubbleSize::small, {100, 100}, 5, 48},    // never below 48 when there is room
      {CameraBubbleSize::small, {40, 40}, 2, 36},      // the room is all there is
      {CameraBubbleSize::large, {0, 500}, 0, 0},
      {CameraBubbleSize::large, {-10, 500}, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CameraBubbleLayout::margin(c.area), c.margin) << c.area.width << "x" << c.area.height;
    EXPECT_DOUBLE_EQ(CameraBubbleLayout::side(c.size, c.area), c.side) << c.area.width << "x" << c.area.height;
  }
}

TEST(CameraBubbleLayout, FrameSitsInItsCornerOnWholeDevicePixels) {
  struct Case {
    ScreenCorner corner;
    CameraBubbleSize size;
    Rect area;
    double scale;
    Rect expected;
  };
  // Bottom right is the area's far edge less margin and side: 1920 - 24 - 180 = 1716 and 1080 - 24
  // - 180 = 876. The area's own origin is added, so top right in the area at 100, 50 is x = 100 +
  // 800 - 24 - 120 = 756 and y = 50 + 24 = 74.
  const Case cases[] = {
      {ScreenCorner::bottomRight, CameraBubbleSize::medium, {0, 0, 1920, 1080}, 2, {1716, 876, 180, 180}},
      {ScreenCorner::topLeft, CameraBubbleSize::medium, {0, 0, 1920, 1080}, 2, {24, 24, 180, 180}},
      {ScreenCorner::topRight, CameraBubbleSize::small, {100, 50, 800, 600}, 1, {756, 74, 120, 120}},
      // x 34.3 snaps to the half-point grid at scale 2, to whole points at scale 0.5 (counts as 1)
      {ScreenCorner::bottomLeft, CameraBubbleSize::medium, {10.3, 0, 1920, 1080}, 2, {34.5, 876, 180, 180}},
      {ScreenCorner::bottomLeft, CameraBubbleSize::medium, {10.3, 0, 1920, 1080}, 0.5, {34, 876, 180, 180}},
      // the side 120.6 (40 % of 301.5) keeps whole device pixels: 120.5 at scale 2, 120 at scale 1
      {ScreenCorner::topLeft, CameraBubbleSize::large, {0, 0, 301.5, 400}, 2, {15, 15, 120.5, 120.5}},
      {ScreenCorner::topLeft, CameraBubbleSize::large, {0, 0, 301.5, 400}, 1, {15, 15, 120, 120}},
  };
  for (const auto& c : cases) {
    Rect frame = CameraBubbleLayout::frame(c.corner, c.size, c.area, c.scale);
    EXPECT_NEAR(frame.origin.x, c.expected.origin.x, 1e-9) << toString(c.corner) << " scale " << c.scale;
    EXPECT_NEAR(frame.origin.y, c.expected.origin.y, 1e-9) << toString(c.corner) << " scale " << c.scale;
    EXPECT_NEAR(frame.size.width, c.expected.size.width, 1e-9) << toString(c.corner) << " scale " << c.scale;
    // Compared exactly, not within a tolerance, because a circle needs width and height to be the
    // same value.
    EXPECT_EQ(frame.size.width, frame.size.height);
  }
}

TEST(CameraBubbleLayout, WindowFrameIsPlacedOnTheScreen) {
  struct Case {
    ScreenCorner corner;
    std::optional<Rect> area;
    DisplayInfo display;
    Rect expected;
  };
  // Flipping turns the top-left bubble's y of 24 into 1080 - 24 - 180 = 876. For the partial area,
  // the bubble's top is at 100 + 600 - 24 - 180 = 496 from the display's top, so its bottom edge
  // is 1080 - 496 - 180 = 404 from the display's bottom. No area means the whole display.
  const Case cases[] = {
      {ScreenCorner::topLeft, std::nullopt, {1, {0, 0, 1920, 1080}, 2}, {24, 876, 180, 180}},
      {ScreenCorner::bottomRight, std::nullopt, {1, {0, 0, 1920, 1080}, 2}, {1716, 24, 180, 180}},
      // a second display left of and above the primary one
      {ScreenCorner::topLeft, std::nullopt, {2, {-1440, 1080, 1440, 900}, 1}, {-1416, 1776, 180, 180}},
      // an area of the display, in its own top-left coordinates
      {ScreenCorner::bottomLeft, Rect{100, 100, 800, 600}, {1, {0, 0, 1920, 1080}, 1}, {124, 404, 180, 180}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CameraBubbleLayout::windowFrame(c.corner, CameraBubbleSize::medium, c.area, c.display), c.expected)
        << toString(c.corner) << " on display " << c.display.id;
  }
}

TEST(CameraBubbleLayout, NearestCornerAndRadius) {
  Rect r{0, 0, 100, 80};
  // The exact centre goes to the right and to the bottom, so a tie always has one answer. Here y
  // grows downwards, and points outside the rectangle are accepted as well.
  EXPECT_EQ(CameraBubbleLayout::nearestCorner({50, 40}, r), ScreenCorner::bottomRight);
  EXPECT_EQ(CameraBubbleLayout::nearestCorner({49.9, 39.9}, r), ScreenCorner::topLeft);
  EXPECT_EQ(CameraBubbleLayout::nearestCorner({90, 10}, r), ScreenCorner::topRight);
  EXPECT_EQ(CameraBubbleLayout::nearestCorner({-5, 200}, r), ScreenCorner::bottomLeft);
  EXPECT_EQ(CameraBubbleLayout::cornerRadius(CameraBubbleShape::roundedSquare, 180), 40);
  // A circle's radius is half its side and isn't rounded, so a side of 120.5 gives 60.25.
  EXPECT_EQ(CameraBubbleLayout::cornerRadius(CameraBubbleShape::circle, 180), 90);
  EXPECT_EQ(CameraBubbleLayout::cornerRadius(CameraBubbleShape::circle, 120.5), 60.25);
}

TEST(CameraPermission, StepsAndStatusForEveryAuthorization) {
  using namespace CameraPermission;
  struct Case {
    CameraAuthorization authorization;
    TurnOnStep turnOn;
    RecordingStep recording;
    Status status;
  };
  // Denied and restricted share the same step when the camera is turned on, but their messages
  // differ because only the first can be changed in the privacy settings. Recording is never
  // blocked: without permission the step is a skip with a reason.
  const Case cases[] = {
      {CameraAuthorization::notDetermined, TurnOnStep::request,
       RecordingStep::skip("Recording without the camera. Allow it in Settings, Recording, Camera."),
       {"Camera: Not asked yet. The desktop asks once, when you allow it.", true, false}},
      {CameraAuthorization::authorized, TurnOnStep::ready, RecordingStep::showBubble(),
       {"Camera: Allowed", false, false}},
      {CameraAuthorization::denied, TurnOnStep::explainDenied,
       RecordingStep::skip(
           "Recording without the camera. Turn on Pictrove in the desktop's privacy settings, Camera."),
       {"Camera: Off. Turn on Pictrove in the desktop's privacy settings, Camera. Recordings leave the bubble "
        "out until then.",
        false, true}},
      {CameraAuthorization::restricted, TurnOnStep::explainDenied,
       RecordingStep::skip("Recording without the camera. No camera on this computer."),
       {"Camera: None on this computer that Pictrove can use.", false, true}},
  };
  for (const auto& c : cases) {
    int which = static_cast<int>(c.authorization);
    EXPECT_EQ(whenTurnedOn(c.authorization), c.turnOn) << which;
    EXPECT_EQ(whenRecordingStarts(true, c.authorization), c.recording) << which;
    // With the camera switched off there is no step at all, whatever the authorization, so nobody
    // sees a message about a camera they didn't ask for.
    EXPECT_EQ(whenRecordingStarts(false, c.authorization), std::nullopt) << which;
    EXPECT_EQ(status(c.authorization), c.status) << which;
  }
}

}  // namespace
}  // namespace pictrove
