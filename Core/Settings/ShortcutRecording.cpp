/*
 * Decides what one key press means while a shortcut is recorded. The bare editing keys are tested
 * first, then the hotkey rules, then the shortcuts already given to actions; the first objection
 * supplies the message.
 */
#include "Core/Settings/ShortcutRecording.h"

#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Hotkeys/HotkeyRules.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

namespace {

constexpr std::uint32_t escapeCode = 53;
constexpr std::uint32_t backspaceCode = 51;
constexpr std::uint32_t forwardDeleteCode = 117;

}  // namespace

ShortcutRecording ShortcutRecording::press(std::uint32_t keyCode, HotkeyModifiers modifiers, HotkeyAction action,
                                           const CapturePreferences& preferences) {
  // Only the bare key cancels or clears; with a modifier held, the same key code is judged as a
  // candidate shortcut.
  if (modifiers.isEmpty() && keyCode == escapeCode) return {Kind::cancel, std::nullopt, {}};
  if (modifiers.isEmpty() && (keyCode == backspaceCode || keyCode == forwardDeleteCode))
    return {Kind::clear, std::nullopt, {}};
  Hotkey candidate{keyCode, modifiers};
  for (const HotkeyIssue& issue : HotkeyRules::issues(candidate, action, preferences.hotkeys)) {
    // Skipped with continue, so a later issue of another kind can still reject the shortcut.
    if (issue.kind == HotkeyIssue::Kind::systemScreenshot || issue.kind == HotkeyIssue::Kind::system) continue;
    return {Kind::reject, candidate, candidate.display() + ": " + issue.message()};
  }
  if (const AppAction* owner = ActionHotkeyRules::actionUsing(candidate, preferences.actions.hotkeys))
    return {Kind::reject, candidate, candidate.display() + ": Already used for " + owner->title + " in Actions."};
  return {Kind::accept, candidate, {}};
}

}  // namespace pictrove
