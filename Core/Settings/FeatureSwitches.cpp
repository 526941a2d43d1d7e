// Which optional features, actions and shortcuts the settings switch on.
#include "Core/Actions/ActionCatalog.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

namespace {

// The ids of catalogue rows needing one of `requirements` that is not in `on`.
std::set<ActionID> rowsNeedingOff(const std::set<ActionRequirement>& requirements,
                                  const std::set<ActionRequirement>& on) {
  std::set<ActionID> off;
  for (const AppAction& row : ActionCatalog::all()) {
    for (ActionRequirement r : row.requirements) {
      // One unmet requirement is enough to turn a row off. Requirements outside the given group
      // are ignored, so each caller judges only its own switches: with smartPaste off, a row
      // needing it is listed by actionsSwitchedOff() but not by measureAndOpenActionsOff() on that
      // account.
      if (requirements.count(r) && !on.count(r)) {
        off.insert(row.id);
        break;
      }
    }
  }
  return off;
}

}  // namespace

// Must list the same requirements as switchesOn() can report. One named here but never inserted
// there would keep its rows off whatever the settings say.
const std::set<ActionRequirement>& CapturePreferences::switchRequirements() {
  static const std::set<ActionRequirement> set{ActionRequirement::beautify, ActionRequirement::smartPaste,
                                               ActionRequirement::deleteLastCapture};
  return set;
}

// Paired with measureAndOpenSwitchesOn() in the same way as switchRequirements() is with
// switchesOn().
const std::set<ActionRequirement>& CapturePreferences::measureAndOpenRequirements() {
  static const std::set<ActionRequirement> set{ActionRequirement::pixelRuler, ActionRequirement::colorPicker,
                                               ActionRequirement::openImages};
  return set;
}

std::set<ActionRequirement> CapturePreferences::switchesOn() const {
  std::set<ActionRequirement> on;
  if (beautify.enabled) on.insert(ActionRequirement::beautify);
  if (smartPaste) on.insert(ActionRequirement::smartPaste);
  if (deleteLastCapture) on.insert(ActionRequirement::deleteLastCapture);
  return on;
}

// Unlike the other two groups, this one has no matching requirement set here, and
// registeredActionHotkeys() does not consult it.
std::set<ActionRequirement> CapturePreferences::captureModeRequirementsMet() const {
  std::set<ActionRequirement> met;
  if (captureModes.scrolling) met.insert(ActionRequirement::scrollingCapture);
  // selfTimer holds seconds, so 0 means off and any positive delay meets the requirement.
  if (captureModes.selfTimer > 0) met.insert(ActionRequirement::selfTimer);
  if (captureModes.captureText) met.insert(ActionRequirement::captureText);
  if (captureModes.captureBar) met.insert(ActionRequirement::captureBar);
  return met;
}

std::set<ActionRequirement> CapturePreferences::measureAndOpenSwitchesOn() const {
  std::set<ActionRequirement> on;
  if (measure.pixelRuler) on.insert(ActionRequirement::pixelRuler);
  if (measure.colorPicker) on.insert(ActionRequirement::colorPicker);
  if (openImages) on.insert(ActionRequirement::openImages);
  return on;
}

std::set<ActionID> CapturePreferences::actionsSwitchedOff() const {
  return rowsNeedingOff(switchRequirements(), switchesOn());
}

std::set<ActionID> CapturePreferences::measureAndOpenActionsOff() const {
  return rowsNeedingOff(measureAndOpenRequirements(), measureAndOpenSwitchesOn());
}

// Works on global shortcuts rather than catalogue rows; switchReason() uses it to decide whether a
// measuring shortcut needs an explanation.
std::set<HotkeyAction> CapturePreferences::measureShortcutsOff() const {
  std::set<HotkeyAction> off;
  if (!measure.pixelRuler) off.insert(HotkeyAction::pixelRuler);
  if (!measure.colorPicker) off.insert(HotkeyAction::pickColor);
  return off;
}

// Starts from the active action shortcuts and removes those whose row is turned off by either
// switch group.
std::map<ActionID, Hotkey> CapturePreferences::registeredActionHotkeys() const {
  std::set<ActionID> off = actionsSwitchedOff();
  // An id found in both groups is kept once, as the result is a set.
  off.merge(measureAndOpenActionsOff());
  std::map<ActionID, Hotkey> registered = actions.activeHotkeys();
  std::erase_if(registered, [&](const auto& entry) { return off.count(entry.first) > 0; });
  return registered;
}

std::map<HotkeyAction, Hotkey> CapturePreferences::registeredHotkeys() const {
  std::map<HotkeyAction, Hotkey> registered;
  for (const auto& [action, hotkey] : hotkeys) {
    // A shortcut without a catalogue row cannot be turned off in the action preferences, so only
    // its feature switch counts.
    const AppAction* row = ActionCatalog::action(action);
    bool actionOn = row == nullptr || actions.isOn(row->id);
    // The capture bar's key opens Settings at the switch while the bar is off.
    bool works = isSwitchedOn(action) || action == HotkeyAction::captureBar;
    if (actionOn && works) registered.emplace(action, hotkey);
  }
  return registered;
}

// Shortcuts without a case here count as switched on. A new optional feature therefore needs a
// case here and a message in switchReason(), or its key would be registered while the feature is
// off.
bool CapturePreferences::isSwitchedOn(HotkeyAction action) const {
  switch (action) {
    case HotkeyAction::captureElement: return elementCapture.enabled;
    case HotkeyAction::captureScrolling: return captureModes.scrolling;
    case HotkeyAction::captureText: return captureModes.captureText;
    case HotkeyAction::captureBar: return captureModes.captureBar;
    case HotkeyAction::pixelRuler: return measure.pixelRuler;
    case HotkeyAction::pickColor: return measure.colorPicker;
    case HotkeyAction::explainError: return ai.explainErrors;
    default: return true;
  }
}

// Every shortcut whose feature is off, and so isn't bound, says which switch
// turns it on; so does the capture bar's, bound either way, which until then
// opens that switch.
std::optional<std::string> CapturePreferences::switchReason(HotkeyAction action) const {
  // Each test pairs an action with its own switch being off, so a shortcut whose feature is on
  // falls through to nullopt.
  if (action == HotkeyAction::captureBar && !captureModes.captureBar)
    return "Turn on Capture bar in Settings, Capture. Until then this key opens that setting.";
  if (action == HotkeyAction::explainError && !ai.explainErrors) return "Turn on Explain This Error in Settings, AI.";
  if (action == HotkeyAction::captureElement && !elementCapture.enabled)
    return "Turn on Element captures in Settings, Capture.";
  if (action == HotkeyAction::captureScrolling && !captureModes.scrolling)
    return "Turn on Scrolling captures in Settings, Capture.";
  if (action == HotkeyAction::captureText && !captureModes.captureText)
    return "Turn on Capture Text in Settings, Capture.";
  // Past this point only the two measuring shortcuts can still lack their feature, so an action
  // outside that set has nothing to explain.
  if (!measureShortcutsOff().count(action)) return std::nullopt;
  if (action == HotkeyAction::pixelRuler) return "Turn on Pixel ruler in Settings, Capture.";
  if (action == HotkeyAction::pickColor) return "Turn on Color picker in Settings, Capture.";
  return std::nullopt;
}

}  // namespace pictrove
