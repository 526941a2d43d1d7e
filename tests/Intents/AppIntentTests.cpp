/*
 * Holds the table of intents to lists written out by hand: the method name, the title and the
 * command given for a true or a false value. The first test walks the whole table by position and
 * the second its launcher shortcuts, so adding, removing or reordering an intent means changing
 * the lists here as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "Intents/AppIntent.h"

namespace pictrove {
namespace {

TEST(AppIntents, EveryBusMethodRunsItsCommand) {
  struct Case {
    const char* method;
    const char* title;
    // The two differ for RecordScreen alone, which starts on true and stops on false. The other
    // rows repeat one command, so the value passed to commandFor makes no difference to them.
    IntentCommand whenTrue;
    IntentCommand whenFalse;
  };
  const Case cases[] = {
      {"CaptureArea", "Capture Area", IntentCommand::captureArea, IntentCommand::captureArea},
      {"CaptureWindow", "Capture Window", IntentCommand::captureWindow, IntentCommand::captureWindow},
      {"CaptureFullScreen", "Capture Full Screen", IntentCommand::captureFullScreen, IntentCommand::captureFullScreen},
      {"CaptureSameAreaAgain", "Capture Same Area Again", IntentCommand::captureSameArea,
       IntentCommand::captureSameArea},
      {"StartOrStopRecording", "Start or Stop Recording", IntentCommand::toggleRecording,
       IntentCommand::toggleRecording},
      {"RecordScreen", "Record Screen", IntentCommand::startRecording, IntentCommand::stopRecording},
      {"OpenLastCapture", "Open Last Capture", IntentCommand::openLastCapture, IntentCommand::openLastCapture},
  };
  // Fatal, because the loop reads all() at each position of cases and would run past the end of a
  // shorter table.
  ASSERT_EQ(AppIntents::all().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.method);
    const AppIntent* intent = AppIntents::named(c.method);
    ASSERT_NE(intent, nullptr);
    // Compares addresses: named() has to hand out the element of all() itself, not an equal copy.
    EXPECT_EQ(intent, &AppIntents::all()[i]) << "declaration order";
    EXPECT_EQ(intent->title, c.title);
    EXPECT_EQ(intent->commandFor(true), c.whenTrue);
    EXPECT_EQ(intent->commandFor(false), c.whenFalse);
    // Only the recording switch's intent takes a value and hides from launchers.
    EXPECT_EQ(intent->takesValue(), std::string_view(c.method) == "RecordScreen");
    EXPECT_EQ(intent->discoverable, !intent->takesValue());
  }
  // Names match exactly: a small first letter, a trailing space or a missing "Again" is enough to
  // get null.
  for (const char* unknown : {"", "captureArea", "CaptureArea ", "Reopen", "CaptureSameArea"})
    EXPECT_EQ(AppIntents::named(unknown), nullptr) << unknown;
}

TEST(AppIntents, SixShortcutsInLauncherOrderEachWithATitleAndAThemeIcon) {
  struct Case {
    const char* method;
    const char* shortTitle;
  };
  const Case cases[] = {
      {"CaptureArea", "Capture Area"},          {"CaptureWindow", "Capture Window"},
      {"CaptureFullScreen", "Capture Full Screen"}, {"CaptureSameAreaAgain", "Capture Same Area"},
      {"StartOrStopRecording", "Start or Stop Recording"}, {"OpenLastCapture", "Open Last Capture"},
  };
  auto shortcuts = AppIntents::shortcuts();
  ASSERT_EQ(shortcuts.size(), std::size(cases));
  // A set drops repeats, so it ends up as large as the list only when no two shortcuts share an
  // icon.
  std::set<std::string_view> icons;
  for (std::size_t i = 0; i < shortcuts.size(); ++i) {
    SCOPED_TRACE(cases[i].method);
    EXPECT_EQ(shortcuts[i]->method, cases[i].method);
    // Fatal, since the lines after it dereference the shortcut.
    ASSERT_TRUE(shortcuts[i]->shortcut);
    EXPECT_EQ(shortcuts[i]->shortcut->shortTitle, cases[i].shortTitle);
    EXPECT_FALSE(shortcuts[i]->shortcut->icon.empty());
    icons.insert(shortcuts[i]->shortcut->icon);
  }
  EXPECT_EQ(icons.size(), shortcuts.size()) << "each action its own icon";
  EXPECT_FALSE(AppIntents::named("RecordScreen")->shortcut);
}

}  // namespace
}  // namespace pictrove
