/*
 * Checks whether a palette row is hidden, disabled with a reason or enabled in a given context,
 * and how the rows become the palette's list. The decision rests on the row, on a context of
 * surface, capture and met requirements, and on the preferences. The order of the checks matters,
 * because the first that fails decides both the outcome and the words shown. Building the list
 * applies that decision, leaves out hidden rows and expands one row into an item for each
 * destination; the last test passes such a list on to the search to check its ranking.
 */
#include <gtest/gtest.h>

#include "Core/Actions/ActionRules.h"
#include "Core/Actions/ActionSearch.h"

namespace pictrove {
namespace {

using R = ActionRequirement;
using S = ActionSurface;
using A = ActionAvailability;

std::set<R> allRequirements() {
  auto cases = allCases<R>();
  return {cases.begin(), cases.end()};
}

// Starts from everything met and takes out the named ones, so a newly added requirement counts as
// met in the tests that use this.
std::set<R> allBut(std::initializer_list<R> missing) {
  auto met = allRequirements();
  for (R r : missing) met.erase(r);
  return met;
}

const std::optional<CaptureKind> shot = CaptureKind::screenshot;
const std::optional<CaptureKind> video = CaptureKind::recording;

ActionContext at(S surface, std::optional<CaptureKind> subject, std::set<R> met) {
  return {surface, subject, std::move(met)};
}

// Each requirement unmet, alone, on a row that needs it.
TEST(ActionRules, EveryRequirementUnmetGivesItsReasonOrHides) {
  struct Case { R requirement; ActionID row; S surface; std::optional<CaptureKind> subject; A expected; };
  // Each case leaves one requirement unmet, so the answer can only come from that one. Surface and
  // capture must suit the row, or an earlier check would decide: copyTranscript gets a video, for
  // instance. Requirements that describe a state, such as paused or savedFile, hide the row, while
  // those for a setting give a text that says where to turn it on.
  const Case cases[] = {
      {R::copyText, ActionID::copyText, S::quickAccess, shot, A::disabled("Turn on Copy Text in Settings, AI.")},
      {R::translate, ActionID::translate, S::editor, shot, A::disabled("Turn on Translate in Settings, AI.")},
      {R::captions, ActionID::copyTranscript, S::notchTray, video, A::disabled("Turn on Captions in Settings, AI.")},
      {R::search, ActionID::searchCaptures, S::menuBar, {}, A::disabled("Turn on Search in Settings, AI.")},
      {R::hideSensitiveInfo, ActionID::hideSensitiveInfo, S::editor, shot,
       A::disabled("Turn on Copy Text or Hide sensitive info in Settings, AI.")},
      {R::askAI, ActionID::askAI, S::quickAccess, shot,
       A::disabled("Turn on Ask AI and pick an AI engine in Settings, AI.")},
      {R::explainError, ActionID::explainError, S::menuBar, {},
       A::disabled("Turn on Explain This Error in Settings, AI.")},
      {R::recording, ActionID::stopRecording, S::menuBar, {}, A::hidden()},
      {R::notRecording, ActionID::recordScreen, S::menuBar, {}, A::hidden()},
      {R::recordingRunning, ActionID::pauseRecording, S::menuBar, {}, A::hidden()},
      {R::paused, ActionID::resumeRecording, S::menuBar, {}, A::hidden()},
      {R::savedFile, ActionID::showInFinder, S::quickAccess, video, A::hidden()},
      {R::canSave, ActionID::save, S::editor, shot, A::hidden()},
      {R::history, ActionID::openLastCapture, S::menuBar, {}, A::disabled("There are no recent captures.")},
      {R::reproSteps, ActionID::reproSteps, S::quickAccess, video,
       A::disabled("Turn on Write repro steps in Settings, Recording.")},
      {R::beforeAfter, ActionID::pairBeforeAfter, S::menuBar, {},
       A::disabled("Turn on Before and after pairs in Settings, General.")},
      {R::beautify, ActionID::beautify, S::editor, shot, A::disabled("Turn on Beautify in Settings, Capture.")},
      {R::smartPaste, ActionID::pasteAsMarkdown, S::menuBar, {}, A::disabled("Turn on Smart paste in Settings, Capture.")},
      {R::deleteLastCapture, ActionID::deleteLastCapture, S::menuBar, {},
       A::disabled("Turn on Delete Last Capture in Settings, Capture.")},
      {R::elementCapture, ActionID::captureElement, S::notchTray, {},
       A::disabled("Turn on Element captures in Settings, Capture.")},
      {R::iCloudSync, ActionID::syncNow, S::menuBar, {}, A::disabled("Turn on Sync through my server in Settings, General.")},
      {R::cleanShotInstalled, ActionID::importCleanShot, S::menuBar, {}, A::hidden()},
      {R::scrollingCapture, ActionID::captureScrolling, S::menuBar, {},
       A::disabled("Turn on Scrolling captures in Settings, Capture.")},
      {R::selfTimer, ActionID::captureAreaIn10, S::menuBar, {}, A::disabled("Turn on Self-timer in Settings, Capture.")},
      {R::captureText, ActionID::captureText, S::menuBar, {}, A::disabled("Turn on Capture Text in Settings, Capture.")},
      {R::captureBar, ActionID::captureBar, S::menuBar, {}, A::disabled("Turn on Capture bar in Settings, Capture.")},
      {R::pixelRuler, ActionID::pixelRuler, S::menuBar, {}, A::disabled("Turn on Pixel ruler in Settings, Capture.")},
      {R::colorPicker, ActionID::pickColorNSColor, S::editor, {},
       A::disabled("Turn on Color picker in Settings, Capture.")},
      {R::openImages, ActionID::editClipboardImage, S::menuBar, {},
       A::disabled("Turn on Open images in Pictrove in Settings, General.")},
      {R::clipboardImage, ActionID::editClipboardImage, S::menuBar, {},
       A::disabled("There is no image on the clipboard. Copy an image first.")},
      {R::trimRecordings, ActionID::trimRecording, S::menuBar, video,
       A::disabled("Turn on Trim recordings before saving in Settings, Recording.")},
  };
  // The counts must agree, so adding a requirement without a case stops the test here.
  ASSERT_EQ(std::size(cases), allRequirements().size());
  const ActionPreferences preferences;
  for (const auto& c : cases) {
    const AppAction& row = *ActionCatalog::action(c.row);
    EXPECT_EQ(ActionRules::availability(row, {c.surface, c.subject, allBut({c.requirement})}, preferences),
              c.expected)
        << toString(c.requirement);
    // The same row in the same place with everything met must be enabled, which shows that nothing
    // else held it back above. The full set even holds recording and notRecording together; that
    // does no harm, as a row asks only whether its own requirements are present.
    EXPECT_EQ(ActionRules::availability(row, {c.surface, c.subject, allRequirements()}, preferences), A::enabled())
        << toString(c.requirement);
  }
}

TEST(ActionRules, FirstDecidingStepWins) {
  ActionPreferences preferences;
  preferences.set(ActionID::pin, false);
  // settings and quit are switched off here although the cases expect them to stay: being in the
  // disabled set is not enough to hide a row that cannot be turned off.
  preferences.set(ActionID::settings, false);
  preferences.set(ActionID::quit, false);
  const A noCapture = A::disabled("There is no capture yet.");
  struct Case { ActionID row; ActionContext context; A expected; };
  // The cases fix the order of the checks. save on the notch tray without a capture is hidden, not
  // disabled, so surface precedes capture; copyText with nothing met says there is no capture, so
  // capture precedes requirements. For deleteLastCapture the missing setting speaks first, and
  // once that is met the missing history does. recordScreen is hidden for want of notRecording,
  // whatever else is met.
  const Case cases[] = {
      // Never a palette row, whatever holds.
      {ActionID::commandPalette, at(S::menuBar, std::nullopt, allRequirements()), A::hidden()},
      // Turned off: hidden everywhere; rows that cannot be turned off stay.
      {ActionID::pin, at(S::editor, shot, allRequirements()), A::hidden()},
      {ActionID::settings, at(S::editor, std::nullopt, {}), A::enabled()},
      {ActionID::quit, at(S::menuBar, std::nullopt, {}), A::enabled()},
      {ActionID::quit, at(S::editor, std::nullopt, allRequirements()), A::hidden()},
      // Surface before capture.
      {ActionID::save, at(S::notchTray, std::nullopt, allRequirements()), A::hidden()},
      // No capture: disabled, requirements not looked at.
      {ActionID::copy, at(S::menuBar, std::nullopt, allRequirements()), noCapture},
      {ActionID::copyText, at(S::menuBar, std::nullopt, {}), noCapture},
      {ActionID::trimRecording, at(S::menuBar, std::nullopt, {}), noCapture},
      // Wrong kind of capture: hidden; anyCapture takes either.
      {ActionID::edit, at(S::quickAccess, video, allRequirements()), A::hidden()},
      {ActionID::trimRecording, at(S::quickAccess, shot, allRequirements()), A::hidden()},
      {ActionID::copy, at(S::quickAccess, video, {}), A::enabled()},
      {ActionID::copy, at(S::quickAccess, shot, {}), A::enabled()},
      {ActionID::pairBeforeAfter, at(S::quickAccess, video, {R::beforeAfter}), A::enabled()},
      // Compress to Size shrinks images as well as videos.
      {ActionID::compress, at(S::menuBar, shot, {}), A::enabled()},
      {ActionID::compress, at(S::quickAccess, video, {}), A::enabled()},
      // The first unmet requirement in stored order speaks.
      {ActionID::deleteLastCapture, at(S::menuBar, std::nullopt, {}),
       A::disabled("Turn on Delete Last Capture in Settings, Capture.")},
      {ActionID::deleteLastCapture, at(S::menuBar, std::nullopt, {R::deleteLastCapture}),
       A::disabled("There are no recent captures.")},
      {ActionID::editClipboardImage, at(S::menuBar, std::nullopt, {}),
       A::disabled("Turn on Open images in Pictrove in Settings, General.")},
      {ActionID::recordScreen, at(S::menuBar, std::nullopt, {R::recording, R::recordingRunning}), A::hidden()},
      {ActionID::captureArea, at(S::menuBar, std::nullopt, {}), A::enabled()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ActionRules::availability(*ActionCatalog::action(c.row), c.context, preferences), c.expected)
        << c.row.rawValue;
  EXPECT_FALSE(A::disabled("x").isEnabled());
  // Equality includes the reason, so the tables above check the wording as well as the state.
  EXPECT_NE(A::disabled("x"), A::disabled("y"));
}

// The UUID is dereferenced unchecked, so it must parse. Name and kind change places on the way to
// make.
AgentDestination destination(const char* uuid, const char* name, AgentDestinationKind kind) {
  return AgentDestination::make(*Uuid::parse(uuid), kind, std::string(name));
}

TEST(ActionRules, PaletteRowsExpandDestinationsInPlace) {
  // Two destinations share a name but differ in kind, so their titles cannot tell them apart. The
  // last UUID ends in a lower-case c to show that item ids come out in upper case.
  const std::vector<AgentDestination> destinations{
      destination("00000000-0000-4000-8000-00000000000A", "Claude", AgentDestinationKind::claudeCode),
      destination("00000000-0000-4000-8000-00000000000B", "Notes", AgentDestinationKind::markdownFile),
      destination("00000000-0000-4000-8000-00000000000c", "Notes", AgentDestinationKind::clipboard),
  };
  ActionPreferences preferences;
  preferences.set(ActionID::pin, false);
  const ActionContext context{S::quickAccess, shot, allRequirements()};
  auto items = ActionRules::items(context, preferences, destinations);

  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id());
  // Gives the position of an id, or the size of the list when it is absent, which is what the next
  // three checks compare with. Within this test it hides the file-level function of the same name.
  auto at = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_EQ(at("commandPalette"), std::ssize(ids));
  EXPECT_EQ(at("pin"), std::ssize(ids));
  EXPECT_EQ(at("quit"), std::ssize(ids));  // menu bar only
  auto first = at("sendToDestination:00000000-0000-4000-8000-00000000000A");
  // The lookups below index around first, so the test must stop here if the destination is
  // missing.
  ASSERT_LT(first, std::ssize(ids));
  // Destination items come directly after sendToAgent and keep the order in which they were
  // passed.
  EXPECT_EQ(ids[first - 1], "sendToAgent");
  EXPECT_EQ(ids[first + 1], "sendToDestination:00000000-0000-4000-8000-00000000000B");
  EXPECT_EQ(ids[first + 2], "sendToDestination:00000000-0000-4000-8000-00000000000C");
  EXPECT_EQ(ids[first + 3], "editDestinations");  // the editor-only rows between are hidden

  const PaletteItem& notes = items[first + 2];
  EXPECT_EQ(notes.title, "Send to Agent: Notes");
  EXPECT_EQ(items[first + 1].title, "Send to Agent: Notes");
  // The row's own keywords come first and a label for the kind is added last, so the word
  // clipboard can find an item named Notes.
  EXPECT_EQ(notes.keywords, (std::vector<std::string>{"claude", "codex", "agent", "terminal", "Clipboard prompt"}));
  EXPECT_EQ(notes.destination, destinations[2].id);
  EXPECT_EQ(notes.action.id, ActionID::sendToDestination);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(items[first + i].availability, A::enabled());

  // Without a capture every destination row carries the row's reason; with
  // no destinations there is no destination row, and Send to Agent stays.
  auto noCapture = ActionRules::items({S::menuBar, {}, allRequirements()}, preferences, destinations);
  // The count guards the loop: if the destinations were dropped, the check inside would not run
  // and nothing would fail.
  std::size_t destinationRows = 0;
  for (const auto& item : noCapture)
    if (item.destination) {
      ++destinationRows;
      EXPECT_EQ(item.availability, A::disabled("There is no capture yet."));
    }
  EXPECT_EQ(destinationRows, 3u);
  auto none = ActionRules::items(context, preferences, {});
  // Exactly the three destination items go, so an empty list costs no other row.
  EXPECT_EQ(none.size(), items.size() - 3);
  for (const auto& item : none) EXPECT_NE(item.action.id, ActionID::sendToDestination);

  // Keywords and the row behind an item are not compared.
  PaletteItem changed = items.front();
  changed.keywords.clear();
  changed.action.symbol = "other";
  // Two items that compare equal may therefore still rank differently in a search, which reads the
  // keywords.
  EXPECT_EQ(changed, items.front());
}

// Typing an agent's name finds the destination named after it first, ahead
// of the rows that only list that name among their words, whatever the
// surface and with the preset destinations.
TEST(ActionRules, AnAgentsNameFindsItsDestinationFirst) {
  for (ActionSurface surface : {S::menuBar, S::quickAccess, S::editor}) {
    auto items = ActionRules::items({surface, shot, allRequirements()}, ActionPreferences{},
                                    AgentDestination::presets());
    for (const auto& [query, title] : {std::pair{"claude", "Send to Agent: Open in Claude Code"},
                                       std::pair{"codex", "Send to Agent: Open in Codex"}}) {
      // No recents are passed, so no bonus can lift the destination; its place comes from the
      // match alone.
      auto ranked = ActionSearch::rank(items, query, {});
      ASSERT_FALSE(ranked.empty()) << query;
      EXPECT_EQ(ranked.front().title, title) << query << " on surface " << int(surface);
    }
  }
}

}  // namespace
}  // namespace pictrove
