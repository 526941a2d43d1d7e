/*
 * Pins down the catalog of actions and the vocabulary its rows are written in. One test fixes the
 * order and identity of the rows, the next compares sample rows field by field, and another
 * gathers the rows that carry special flags, hotkeys or editor keys, so a change to any of these
 * shows up as a difference in a set. The last covers requirements, surfaces and identifiers,
 * including how they are read from JSON. The tests share no state beyond the catalog itself, which
 * they only read.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionRequirement.h"

namespace pictrove {
namespace {

using R = ActionRequirement;
using S = ActionSurface;

// Adding, removing or moving a row means changing the list here and the count of 80 along with it.
TEST(ActionCatalog, EveryRowOnceInOrderUnderItsConstant) {
  const ActionID constants[] = {
      ActionID::captureArea, ActionID::captureWindow, ActionID::captureFullScreen, ActionID::captureSameArea,
      ActionID::captureAndSend, ActionID::recordScreen, ActionID::stopRecording, ActionID::pauseRecording,
      ActionID::resumeRecording, ActionID::copy, ActionID::copyAndClose, ActionID::save, ActionID::saveAs,
      ActionID::showInFinder, ActionID::edit, ActionID::openRecording, ActionID::pin, ActionID::compress,
      ActionID::saveGIF, ActionID::close, ActionID::undo, ActionID::redo, ActionID::copyText,
      ActionID::hideSensitiveInfo, ActionID::translate, ActionID::copyTranscript, ActionID::searchCaptures,
      ActionID::askAI, ActionID::explainError, ActionID::sendToAgent, ActionID::sendToDestination,
      ActionID::copyInstructions, ActionID::copyInstructionsJSON, ActionID::editDestinations, ActionID::showHistory,
      ActionID::afterShotQuickAccess, ActionID::afterShotEditor, ActionID::afterShotCopy, ActionID::afterShotSave,
      ActionID::afterShotCopyAndSave, ActionID::openLastCapture, ActionID::clearRecentCaptures,
      ActionID::openCaptureFolder, ActionID::permissionHelp, ActionID::commandPalette, ActionID::settings,
      ActionID::quit, ActionID::reproSteps, ActionID::pairBeforeAfter, ActionID::beautify, ActionID::pasteAsMarkdown,
      ActionID::deleteLastCapture, ActionID::captureElement, ActionID::keyboardShortcuts,
      ActionID::toggleHideNotifications, ActionID::toggleHideDesktopIcons, ActionID::toggleHideMenuBarIcons,
      ActionID::checkForUpdates, ActionID::whatsNew, ActionID::importCleanShot, ActionID::syncNow, ActionID::otherMacs,
      ActionID::captureScrolling, ActionID::captureText, ActionID::captureBar, ActionID::captureAreaIn3,
      ActionID::captureAreaIn5, ActionID::captureAreaIn10, ActionID::pixelRuler, ActionID::pickColor,
      ActionID::pickColorHex, ActionID::pickColorRGB, ActionID::pickColorSwiftUI, ActionID::pickColorNSColor,
      ActionID::editClipboardImage, ActionID::toggleCamera, ActionID::toggleShowClicks,
      ActionID::toggleShowKeystrokes, ActionID::trimRecording, ActionID::exportRecording,
  };
  const auto& all = ActionCatalog::all();
  // Both sizes are asserted, not just expected, because the loop uses one index for both lists and
  // would run past the end of the shorter one.
  ASSERT_EQ(all.size(), 80u);
  ASSERT_EQ(std::size(constants), 80u);
  // Needed besides the comparison with the constants: an id repeated in both lists would match row
  // by row and show only as fewer than 80 distinct ones.
  std::set<ActionID> distinct;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, constants[i]) << i;
    distinct.insert(all[i].id);
    // Compares addresses, not values: the lookup must return the catalog's own row, not a copy or
    // another row with the same id.
    EXPECT_EQ(ActionCatalog::action(all[i].id), &all[i]);
    for (const auto& word : all[i].keywords) EXPECT_FALSE(word.empty()) << all[i].id.rawValue;
    EXPECT_FALSE(all[i].surfaces.empty()) << all[i].id.rawValue;
  }
  EXPECT_EQ(distinct.size(), 80u);
  EXPECT_EQ(ActionID::captureAreaIn10.rawValue, "captureAreaIn10");
  // An ActionID can be made from any string, so a lookup may find nothing and callers have to
  // allow for null.
  EXPECT_EQ(ActionCatalog::action(ActionID("nonexistent")), nullptr);
}

TEST(ActionCatalog, RowsMatchTheTable) {
  const std::set<S> all = allActionSurfaces();
  // The surfaces shared by the two sample rows that take a finished recording; the editor isn't
  // among them.
  const std::set<S> files{S::quickAccess, S::notchTray, S::menuBar};
  // A sample with at least one row for each optional field. Fields left out keep their defaults,
  // so a catalog row that differs from a default in a compared field fails too. The designated
  // initializers must follow the order in which AppAction declares its fields.
  const AppAction expected[] = {
      {.id = "captureArea", .title = "Capture Area", .symbol = "rectangle.dashed", .group = ActionGroup::capture,
       .keywords = {"screenshot", "region", "selection", "snip"}, .surfaces = all, .input = ActionInput::nothing,
       .shortcut = HotkeyAction::captureArea},
      {.id = "stopRecording", .title = "Stop Recording", .symbol = "stop.circle", .group = ActionGroup::recording,
       .keywords = {"end", "finish", "video"}, .surfaces = all, .input = ActionInput::nothing,
       .requirements = {R::recording}, .shortcut = HotkeyAction::recordScreen},
      {.id = "save", .title = "Save", .symbol = "square.and.arrow.down", .group = ActionGroup::thisCapture,
       .keywords = {"keep", "write"}, .surfaces = {S::quickAccess, S::editor}, .input = ActionInput::anyCapture,
       .requirements = {R::canSave}, .editorKey = "save"},
      {.id = "copyTranscript", .title = "Copy Transcript", .symbol = "captions.bubble", .group = ActionGroup::ai,
       .keywords = {"captions", "subtitles", "speech"}, .surfaces = files, .input = ActionInput::recording,
       .requirements = {R::captions}},
      {.id = "sendToDestination", .title = "Send to a Destination", .symbol = "paperplane.circle",
       .group = ActionGroup::agent, .keywords = {"claude", "codex", "agent", "terminal"}, .surfaces = all,
       .input = ActionInput::screenshot, .expansion = ActionExpansion::destinations},
      {.id = "afterShotCopyAndSave", .title = "After a Screenshot: Copy and Save",
       .symbol = "square.and.arrow.down.on.square", .group = ActionGroup::app,
       .keywords = {"after capture", "default", "clipboard", "desktop"}, .surfaces = all,
       .input = ActionInput::nothing, .afterScreenshot = AfterCaptureAction::copyAndSave},
      {.id = "commandPalette", .title = "Command Palette…", .symbol = "command", .group = ActionGroup::app,
       .keywords = {"actions", "run"}, .surfaces = {S::menuBar}, .input = ActionInput::nothing,
       .defaultHotkey = Hotkey{40, HotkeyModifiers::shift() | HotkeyModifiers::command()}, .listed = false},
      {.id = "quit", .title = "Quit Pictrove", .symbol = "power", .group = ActionGroup::app, .keywords = {"exit"},
       .surfaces = {S::menuBar}, .input = ActionInput::nothing, .canTurnOff = false},
      {.id = "deleteLastCapture", .title = "Delete Last Capture", .symbol = "trash", .group = ActionGroup::app,
       .keywords = {"remove", "trash", "discard", "undo", "latest"}, .surfaces = {S::menuBar},
       .input = ActionInput::nothing, .requirements = {R::deleteLastCapture, R::history},
       .defaultHotkey = Hotkey{51, HotkeyModifiers::control() | HotkeyModifiers::shift()}},
      {.id = "pickColorHex", .title = "Pick a Color as HEX", .symbol = "eyedropper.halffull",
       .group = ActionGroup::capture, .keywords = {"color picker", "hex", "#", "css", "colour"}, .surfaces = all,
       .input = ActionInput::nothing, .requirements = {R::colorPicker}},
      {.id = "editClipboardImage", .title = "Edit Image from Clipboard", .symbol = "doc.on.clipboard",
       .group = ActionGroup::app,
       .keywords = {"paste", "annotate", "open image", "editor", "clipboard", "markup"}, .surfaces = all,
       .input = ActionInput::nothing, .requirements = {R::openImages, R::clipboardImage}},
      {.id = "exportRecording", .title = "Export Recording…", .symbol = "square.and.arrow.up.on.square",
       .group = ActionGroup::thisCapture,
       .keywords = {"gif", "mp4", "720p", "1080p", "60 fps", "preset", "size", "frame rate", "video"},
       .surfaces = files, .input = ActionInput::recording},
  };
  for (const auto& row : expected) {
    const AppAction* found = ActionCatalog::action(row.id);
    // Stops here when the row is missing, since the next line dereferences the pointer.
    ASSERT_NE(found, nullptr) << row.id.rawValue;
    EXPECT_EQ(*found, row) << row.id.rawValue;
  }
  EXPECT_EQ(ActionCatalog::all().back().id, ActionID::exportRecording);
}

TEST(ActionCatalog, FlagsSlotsAndDefaultShortcuts) {
  // Each set holds raw ids, some joined to a value as "id:value", so a failure names the rows at
  // fault and the order of the catalog doesn't matter.
  std::set<std::string> fixedOn, unlisted, expanded, editorKeys, afterShots, withSlot;
  for (const auto& row : ActionCatalog::all()) {
    if (!row.canTurnOff) fixedOn.insert(row.id.rawValue);
    if (!row.listed) unlisted.insert(row.id.rawValue);
    if (row.expansion) expanded.insert(row.id.rawValue);
    if (row.editorKey) editorKeys.insert(row.id.rawValue + ":" + std::string(*row.editorKey));
    if (row.afterScreenshot) afterShots.insert(row.id.rawValue + ":" + std::string(toString(*row.afterScreenshot)));
    // Gathers the rows that take no hotkey of their own; only their number is checked below.
    if (!row.takesHotkey()) withSlot.insert(row.id.rawValue);
    // A default hotkey on a row that takes none would contradict itself, so the two fields must
    // agree.
    if (row.defaultHotkey) {
      EXPECT_TRUE(row.takesHotkey()) << row.id.rawValue;
    }
  }
  using Set = std::set<std::string>;
  EXPECT_EQ(fixedOn, (Set{"settings", "quit"}));
  EXPECT_EQ(unlisted, Set{"commandPalette"});
  EXPECT_EQ(expanded, Set{"sendToDestination"});
  // The editor key needn't equal the action's id: copyAndClose goes by "copy". The plain copy
  // action has no editor key, or it would appear here.
  EXPECT_EQ(editorKeys, (Set{"copyAndClose:copy", "save:save", "saveAs:saveAs", "close:close", "undo:undo",
                             "redo:redo"}));
  // The value is the name of the AfterCaptureAction, which can differ from the id's ending:
  // afterShotEditor stands for openEditor.
  EXPECT_EQ(afterShots, (Set{"afterShotQuickAccess:quickAccess", "afterShotEditor:openEditor", "afterShotCopy:copy",
                             "afterShotSave:save", "afterShotCopyAndSave:copyAndSave"}));
  EXPECT_EQ(withSlot.size(), 15u);

  // Every global action has a row; shared slots go to the earlier row.
  for (HotkeyAction slot : allCases<HotkeyAction>()) {
    // This overload looks up by global slot instead of by id.
    const AppAction* row = ActionCatalog::action(slot);
    ASSERT_NE(row, nullptr) << toString(slot);
    // Guards against a lookup that returns some row, but one bound to a different slot.
    EXPECT_EQ(row->shortcut, slot);
  }
  // stopRecording has this slot as well, but comes seventh in the catalog, right after
  // recordScreen.
  EXPECT_EQ(ActionCatalog::action(HotkeyAction::recordScreen)->id, ActionID::recordScreen);
  // The row found isn't the one named like the slot: captureAndSend is fifth in the catalog, well
  // ahead of sendToAgent.
  EXPECT_EQ(ActionCatalog::action(HotkeyAction::sendToAgent)->id, ActionID::captureAndSend);

  // The complete map, so a new default hotkey has to be added here. Two entries appear in the
  // sample rows as key codes, and both forms must agree: 40 with shift and command is
  // "shift+cmd+k", and 51 with control and shift is "ctrl+shift+delete". Parsing gives an
  // optional, which is dereferenced because these strings are known to parse.
  EXPECT_EQ(ActionCatalog::defaultHotkeys(),
            (std::map<ActionID, Hotkey>{{ActionID::commandPalette, *Hotkey::parsing("shift+cmd+k")},
                                        {ActionID::pasteAsMarkdown, *Hotkey::parsing("option+cmd+v")},
                                        {ActionID::deleteLastCapture, *Hotkey::parsing("ctrl+shift+delete")}}));
}

TEST(ActionVocabulary, RequirementsSurfacesAndIdentifiers) {
  auto requirements = allCases<ActionRequirement>();
  ASSERT_EQ(requirements.size(), 31u);
  // The first and last names fix the ends of the list, so a requirement added at either end fails
  // here as well as in the count.
  EXPECT_EQ(toString(requirements.front()), "copyText");
  EXPECT_EQ(toString(requirements.back()), "trimRecordings");
  // Collects the requirements for which unmetReason gives no text.
  std::set<std::string_view> hiding;
  for (R r : requirements)
    if (!unmetReason(r)) hiding.insert(toString(r));
  // Seven of the 31 have no reason to show; the other 24 must each have one. A new requirement
  // without a text turns up here as an extra name.
  EXPECT_EQ(hiding, (std::set<std::string_view>{"recording", "notRecording", "recordingRunning", "paused",
                                                "savedFile", "canSave", "cleanShotInstalled"}));
  EXPECT_EQ(unmetReason(R::clipboardImage), "There is no image on the clipboard. Copy an image first.");
  EXPECT_EQ(unmetReason(R::askAI), "Turn on Ask AI and pick an AI engine in Settings, AI.");

  // Starts as a surface other than the one read below, so the title "Notch" proves that the
  // successful read stored its value.
  ActionSurface surface = ActionSurface::editor;
  // Names match by exact case: "menubar" is refused although there is a menuBar surface.
  EXPECT_FALSE(json::read(Json("menubar"), surface));
  // A value that isn't a string is refused with false as well.
  EXPECT_FALSE(json::read(Json(3), surface));
  EXPECT_TRUE(json::read(Json("notchTray"), surface));
  EXPECT_EQ(title(surface), "Notch");
  EXPECT_EQ(title(ActionGroup::thisCapture), "On a capture");

  // Ids sort as text, not by number or catalog order: "1" comes before "3", so the ten-second
  // action precedes the three-second one.
  EXPECT_LT(ActionID::captureAreaIn10, ActionID::captureAreaIn3);
  // The names part at their sixth letter, where "e" sorts before "r".
  EXPECT_LT(ActionID::copyText, ActionID::copyTranscript);
  // A name that is the beginning of another sorts before it.
  EXPECT_LT(ActionID::afterShotCopy, ActionID::afterShotCopyAndSave);
  // Unlike a surface, an unknown id read from JSON is kept as it stands; it only fails later, when
  // the catalog has no row for it.
  EXPECT_EQ(ActionID::fromJson(Json("noSuchAction")), ActionID("noSuchAction"));
}

}  // namespace
}  // namespace pictrove
