/*
 * These tests drive a PermissionController against faked capture services and read the outcome
 * from its access state, its guide window and the stored defaults. What the controller believes
 * about access follows from whether the fake screen's grab fails, so a test sets or resets
 * `f.screen.failure` to move between states. One test starts with a working grab and goes through
 * the welcome to the later help; the other starts with a failing one and ends in the granted
 * state.
 */
#include <gtest/gtest.h>

#include "App/Permission/PermissionController.h"
#include "App/Permission/PermissionWindow.h"
#include "App/Shell/DesktopService.h"
#include "App/Shortcuts/DesktopShortcutService.h"
#include "App/Capture/HotkeyCenter.h"
#include "tests/App/CaptureServiceFixture.h"

namespace pictrove {
namespace {

// The guide alone on the capture service's fixture, with the desktop's
// shortcuts it lists.
class PermissionFixture {
 public:
  // Builds the controller on the first call and returns the same one afterwards. A test can
  // therefore set up the fakes first, as the failing-grab test does with `f.screen.failure`, and
  // the controller meets them from its construction on.
  PermissionController& permission() {
    if (!permission_) {
      DesktopBackend& desktop = f.desktopServices().session();
      shortcuts_ = std::make_unique<DesktopShortcutService>(fx.state(), hotkeys_, desktop, [](const std::string&) {});
      PermissionController::Uses uses{fx.state(), f.paths, f.defaults, f.screen, *shortcuts_, desktopService_, desktop};
      PermissionController::Hooks hooks;
      hooks.showImport = [] {};
      permission_ = std::make_unique<PermissionController>(std::move(uses), std::move(hooks));
    }
    return *permission_;
  }

  // Has to stay the first member: `f` refers into it, and `hotkeys_` and `desktopService_` are
  // built from `f`.
  CaptureServiceFixture fx;
  ModelFixture& f = fx.fakes;

 private:
  HotkeyCenter hotkeys_{f.hotkeys};
  // Tells why the desktop couldn't forget its answer, in the capture flows' alert.
  DesktopService desktopService_{f.opener, f.alerts};
  // Declared before `permission_` so that it is destroyed after the controller that was handed
  // `*shortcuts_`.
  std::unique_ptr<DesktopShortcutService> shortcuts_;
  std::unique_ptr<PermissionController> permission_;
};

TEST(Permission, AGrabThatWorksIsTheGrantAndTheWelcomeEndsWithDone) {
  PermissionFixture p;
  ModelFixture& f = p.f;
  PermissionController& permission = p.permission();
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::granted);
  permission.showLaunchGuideIfNeeded();
  ASSERT_NE(permission.window(), nullptr);
  EXPECT_EQ(permission.window()->titleText(), "You're all set");
  EXPECT_EQ(permission.window()->buttonTitles(), QStringList{"Done"});
  EXPECT_FALSE(permission.isPolling());

  // Done hides the window but keeps the object, so the checks below can still go through
  // `window()`. It also stores the completed onboarding, after which the launch call leaves the
  // window hidden.
  permission.perform(PermissionGuide::Action::done);
  EXPECT_FALSE(permission.window()->isVisible());
  EXPECT_TRUE(CapturePreferences::load(f.defaults).hasCompletedOnboarding);
  permission.showLaunchGuideIfNeeded();
  EXPECT_FALSE(permission.window()->isVisible());

  // Show Permission Help, later on: the help about the permission, not the welcome.
  permission.showGuide(false);
  EXPECT_TRUE(permission.window()->isVisible());
  EXPECT_EQ(permission.window()->titleText(), "Pictrove can see your screen");
  EXPECT_EQ(permission.window()->buttonTitles(), QStringList{"Done"});
}

TEST(Permission, AFailingGrabShowsTheGuideUntilAGrabWorks) {
  PermissionFixture p;
  ModelFixture& f = p.f;
  f.screen.failure = CaptureError::permissionMissing();
  PermissionController& permission = p.permission();
  // With the same failing grab, the asked flag makes the difference: notAsked before the request,
  // denied once `askedKey` is stored.
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::notAsked);
  permission.showLaunchGuideIfNeeded();
  EXPECT_EQ(permission.window()->titleText(), "Welcome to Pictrove");
  EXPECT_EQ(permission.window()->buttonTitles(),
            (QStringList{"Later", "Allow Screen Sharing", "Check Again"}));
  EXPECT_TRUE(permission.isPolling());

  permission.perform(PermissionGuide::Action::requestAccess);
  EXPECT_EQ(f.defaults.boolValue(PermissionController::askedKey), true);
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::denied);
  EXPECT_EQ(permission.window()->titleText(), "Pictrove can't read the screen");

  f.screen.failure.reset();
  // Calls the check directly, so the test needn't wait for the polling to notice that the grab
  // works.
  permission.refresh();
  EXPECT_EQ(permission.access(), ScreenRecordingAccess::granted);
  EXPECT_EQ(permission.window()->titleText(), "You're all set");
  // The guide that ends the first run names the folder captures go to.
  EXPECT_TRUE(permission.guide().message.ends_with(" Captures are saved in ~/Desktop.")) << permission.guide().message;
}

}  // namespace
}  // namespace pictrove
