/*
 * Turns the after-capture preferences into the steps for a new capture and into the sentence that
 * describes them. action() settles which choice applies, plan() maps it to four flags, and
 * example() calls both, so its text follows the same routing as the plan. migrated() stands apart
 * and derives both choices from the two older switches.
 */
#include "Core/Settings/AfterCaptureRouting.h"

#include "Core/Annotation/EditorShortcut.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove::AfterCaptureRouting {

AfterCaptureAction action(CaptureKind kind, const CapturePreferences& preferences) {
  if (kind == CaptureKind::screenshot) return preferences.afterScreenshot;
  return preferences.afterRecording == AfterCaptureAction::openEditor ? AfterCaptureAction::quickAccess
                                                                      : preferences.afterRecording;
}

AfterCapturePlan plan(CaptureKind kind, const CapturePreferences& p) {
  bool screenshot = kind == CaptureKind::screenshot;
  // The braces below fill saveToFolder, copy, showQuickAccess and openEditor by position, so
  // reordering those fields would silently change the plans.
  switch (action(kind, p)) {
    case AfterCaptureAction::quickAccess:
      // A recording shown in Quick Access is always saved and never copied.
      return screenshot ? AfterCapturePlan{p.saveAutomatically, p.copyToClipboard, true, false}
                        : AfterCapturePlan{true, false, true, false};
    // Nothing is saved or copied up front, since the user does that from the editor.
    case AfterCaptureAction::openEditor: return {false, false, false, true};
    case AfterCaptureAction::copy:
      // Without a history a copied recording would exist nowhere else.
      return {!screenshot && !p.keepHistory, true, false, false};
    case AfterCaptureAction::save: return {true, false, false, false};
    case AfterCaptureAction::copyAndSave: return {true, true, false, false};
  }
  return {};
}

// The Quick Access switch wins over the copy switch. With it off and copying on, a screenshot is
// copied and saved but a recording only saved; with both off, both are only saved.
std::pair<AfterCaptureAction, AfterCaptureAction> migrated(bool showQuickAccess, bool copyToClipboard) {
  if (showQuickAccess) return {AfterCaptureAction::quickAccess, AfterCaptureAction::quickAccess};
  if (copyToClipboard) return {AfterCaptureAction::copyAndSave, AfterCaptureAction::save};
  return {AfterCaptureAction::save, AfterCaptureAction::save};
}

std::string example(CaptureKind kind, const CapturePreferences& p, std::string_view folderName, CardWay cards) {
  bool screenshot = kind == CaptureKind::screenshot;
  std::string noun = screenshot ? "screenshot" : "recording";
  std::string folder(folderName);

  std::string head;
  // An unbound action has no entry in the map, so the heading then names the kind of capture
  // instead of a key.
  auto shortcut = p.hotkeys.find(screenshot ? HotkeyAction::captureArea : HotkeyAction::recordScreen);
  if (shortcut != p.hotkeys.end()) {
    head = "After " + shortcut->second.display() + ":";
  } else {
    head = screenshot ? "After a screenshot:" : "After a recording:";
  }

  AfterCapturePlan steps = plan(kind, p);
  std::string body;
  switch (action(kind, p)) {
    case AfterCaptureAction::openEditor:
      body = "the editor opens. " + keys(EditorShortcut::save) + " saves to " + folder + ", " +
             keys(EditorShortcut::copy) + " copies and closes.";
      break;
    case AfterCaptureAction::copy:
      // True only for a recording with keepHistory off, the one case where plan() adds a save to a
      // copy.
      if (steps.saveToFolder) {
        body = "the " + noun + " is copied and saved to " + folder + ", since History is off.";
      } else if (p.keepHistory) {
        body = "the " + noun + " is copied. Find it later in History.";
      } else {
        // A copied screenshot with History off is kept nowhere else; say only what happens.
        body = "the " + noun + " is copied.";
      }
      break;
    case AfterCaptureAction::save: body = "the " + noun + " is saved to " + folder + "."; break;
    case AfterCaptureAction::copyAndSave: body = "the " + noun + " is saved to " + folder + " and copied."; break;
    case AfterCaptureAction::quickAccess:
      // A recording takes the first branch without the copy clause, because its plan has save on
      // and copy off. A screenshot can reach all four wordings.
      if (steps.saveToFolder) {
        body = cardShows(cards) + " and it is saved to " + folder + (steps.copy ? ", and it is copied." : ".");
      } else {
        body = cardShows(cards) + (steps.copy ? " and it waits there until you save it, and it is copied."
                                              : " and it waits there until you save it.");
      }
      break;
  }
  return head + " " + body;
}

}  // namespace pictrove::AfterCaptureRouting
