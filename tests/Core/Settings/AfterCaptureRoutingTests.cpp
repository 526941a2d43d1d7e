/*
 * Checks how a capture's kind and the stored preferences become a plan, and how the same choice is
 * put into words for the settings reader. The plan table feeds each row through a fresh
 * preferences object, while the sentence tests change one object step by step, so there the order
 * of assignments matters. A last test covers how two older switches map to a pair of actions, one
 * for screenshots and one for recordings.
 */
#include <gtest/gtest.h>

#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {
namespace {

// The save and copy switches shape the plan for a quick access screenshot; a named action such as
// copy or save overrides them. Recordings differ: quick access saves them even with automatic
// saving off and doesn't copy them.
TEST(AfterCaptureRouting, PlanTable) {
  struct Case {
    CaptureKind kind;
    AfterCaptureAction action;
    bool saveAutomatically, copyToClipboard, keepHistory;
    // Filled by position in the rows: save, copy, show the thumbnail, open the editor.
    AfterCapturePlan plan;
  };
  using A = AfterCaptureAction;
  const auto S = CaptureKind::screenshot, R = CaptureKind::recording;
  // The two recording rows with copy differ in history alone. With history off the plan is {true,
  // true, false, false}, so a file is saved as well; with it on, copying is enough. A screenshot
  // with copy and history off still isn't saved. Opening the editor for a recording gives the
  // quick access plan.
  const Case cases[] = {
      {S, A::quickAccess, false, true, true, {false, true, true, false}},
      {S, A::quickAccess, true, false, true, {true, false, true, false}},
      {S, A::openEditor, true, true, true, {false, false, false, true}},
      {S, A::copy, true, true, false, {false, true, false, false}},
      {S, A::save, false, false, true, {true, false, false, false}},
      {S, A::copyAndSave, false, false, true, {true, true, false, false}},
      {R, A::quickAccess, false, true, true, {true, false, true, false}},
      {R, A::openEditor, false, true, true, {true, false, true, false}},
      {R, A::copy, true, true, false, {true, true, false, false}},
      {R, A::copy, true, true, true, {false, true, false, false}},
      {R, A::save, true, true, true, {true, false, false, false}},
      {R, A::copyAndSave, true, true, true, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    CapturePreferences p;
    (c.kind == S ? p.afterScreenshot : p.afterRecording) = c.action;
    p.saveAutomatically = c.saveAutomatically;
    p.copyToClipboard = c.copyToClipboard;
    p.keepHistory = c.keepHistory;
    // The kind and action are printed because the loop's line number doesn't tell which row
    // failed.
    EXPECT_EQ(AfterCaptureRouting::plan(c.kind, p), c.plan) << toString(c.kind) << " " << toString(c.action);
  }
}

TEST(AfterCaptureRouting, ExampleSentences) {
  CapturePreferences p;
  // With no shortcut bound to area capture, the sentence opens with "After a screenshot" instead
  // of the keys to press.
  p.hotkeys.erase(HotkeyAction::captureArea);
  // Turns the thumbnail's ending into "waits there until you save it"; copying stays at its
  // default, which is on.
  p.saveAutomatically = false;
  EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::screenshot, p, "Desktop"),
            "After a screenshot: a thumbnail shows in the corner and it waits there until you save it, and it is copied.");
  p.afterScreenshot = AfterCaptureAction::copy;
  EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::screenshot, p, "Desktop"),
            "After a screenshot: the screenshot is copied. Find it later in History.");
  // Automatic saving is still off here, yet the sentence promises a file, since the action itself
  // asks for one.
  p.afterScreenshot = AfterCaptureAction::copyAndSave;
  EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::screenshot, p, "Shots"),
            "After a screenshot: the screenshot is saved to Shots and copied.");
  p.afterScreenshot = AfterCaptureAction::openEditor;
  EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::screenshot, p, "Screenshots"),
            "After a screenshot: the editor opens. Ctrl+S saves to Screenshots, Ctrl+C copies and closes.");

  CapturePreferences r;
  // Built from the default shortcut's own display text, so the test holds if that default changes.
  // The binding must exist, as at() throws without it.
  std::string head = "After " + r.hotkeys.at(HotkeyAction::recordScreen).display() + ": ";
  r.afterRecording = AfterCaptureAction::copy;
  r.keepHistory = false;
  EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::recording, r, "Movies"),
            head + "the recording is copied and saved to Movies, since History is off.");
  // History is still off from the step above. The editor isn't offered for a recording, so the
  // text is the thumbnail one.
  r.afterRecording = AfterCaptureAction::openEditor;
  EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::recording, r, "Movies"),
            head + "a thumbnail shows in the corner and it is saved to Movies.");
}

// A desktop whose cards aren't in the corner isn't told they are.
TEST(AfterCaptureRouting, QuickAccessSaysWhereThisDesktopShowsTheCard) {
  CapturePreferences p;
  p.hotkeys.erase(HotkeyAction::captureArea);
  // Saving on and copying off keep the end of the sentence the same for all rows, leaving the
  // card's place as the one thing that varies.
  p.saveAutomatically = true;
  p.copyToClipboard = false;
  struct Case {
    CardDesktop desktop;
    std::string sentence;
  };
  // A true first member gives the corner whatever the second says. With the first false, the
  // second decides between a notification and a place of the desktop's choosing, unless the third
  // is true, which brings back the corner.
  for (const Case& c : {Case{{true, true}, "a thumbnail shows in the corner"},
                        Case{{true, false}, "a thumbnail shows in the corner"},
                        Case{{false, true}, "a notification with its thumbnail shows"},
                        Case{{false, false}, "a thumbnail shows where the desktop puts it"},
                        // It places the rest, but keeps our cards where we ask.
                        Case{{false, true, true}, "a thumbnail shows in the corner"},
                        Case{{false, false, true}, "a thumbnail shows in the corner"}}) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(AfterCaptureRouting::example(CaptureKind::screenshot, p, "Shots", chooseCardWay(c.desktop)),
              "After a screenshot: " + c.sentence + " and it is saved to Shots.");
  }
}

// The arguments are the old quick access and copy switches; the pair holds the screenshot action,
// then the recording action. With (false, true) a screenshot gets copyAndSave but a recording
// plain save.
TEST(AfterCaptureRouting, MigrationNeverCopiesRecordings) {
  using A = AfterCaptureAction;
  EXPECT_EQ(AfterCaptureRouting::migrated(true, false), std::pair(A::quickAccess, A::quickAccess));
  EXPECT_EQ(AfterCaptureRouting::migrated(false, true), std::pair(A::copyAndSave, A::save));
  EXPECT_EQ(AfterCaptureRouting::migrated(false, false), std::pair(A::save, A::save));
}

}  // namespace
}  // namespace pictrove
