/*
 * Checks how the switches in CapturePreferences decide which actions and shortcuts are live. Each
 * test starts from default preferences, sets switch fields directly and reads the effect back
 * through queries such as switchesOn, actionsSwitchedOff and registeredHotkeys. Two shortcut
 * tables are involved: hotkeys, keyed by HotkeyAction, and actions.hotkeys, keyed by ActionID. A
 * key can stay in its table while its feature is off, and the registered views then leave it out.
 * The queries must follow the fields at once, with no refresh call in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Core/Settings/CapturePreferences.h"

namespace pictrove {
namespace {

using R = ActionRequirement;

TEST(FeatureSwitches, DefaultsSwitchOffThePlainFeaturesAndTheirShortcuts) {
  CapturePreferences p;
  EXPECT_TRUE(p.switchesOn().empty());
  EXPECT_EQ(p.actionsSwitchedOff(),
            (std::set<ActionID>{ActionID("beautify"), ActionID("pasteAsMarkdown"), ActionID("deleteLastCapture")}));
  auto registered = p.registeredActionHotkeys();
  // The key is still stored though its action is off, so the registered view has to filter it out.
  // Turning the feature on can then bring the key back without it being entered again.
  EXPECT_TRUE(p.actions.hotkeys.count(ActionID("pasteAsMarkdown")));
  EXPECT_FALSE(registered.count(ActionID("pasteAsMarkdown")));
  EXPECT_FALSE(registered.count(ActionID("deleteLastCapture")));

  p.deleteLastCapture = true;
  p.beautify.enabled = true;
  EXPECT_EQ(p.switchesOn(), (std::set{R::beautify, R::deleteLastCapture}));
  EXPECT_FALSE(p.actionsSwitchedOff().count(ActionID("beautify")));
  EXPECT_TRUE(p.registeredActionHotkeys().count(ActionID("deleteLastCapture")));
  // The disabled set wins over a feature switch that is on: deleteLastCapture was registered a
  // line earlier and no longer is.
  p.actions.disabled.insert(ActionID("deleteLastCapture"));
  EXPECT_FALSE(p.registeredActionHotkeys().count(ActionID("deleteLastCapture")));
}

TEST(FeatureSwitches, CaptureModesMeasureAndOpenImages) {
  CapturePreferences p;
  EXPECT_TRUE(p.captureModeRequirementsMet().empty());
  // The timer needs no separate flag: a value of 5 is enough to meet the requirement, which the
  // defaults leave unmet.
  p.captureModes.selfTimer = 5;
  p.captureModes.captureBar = true;
  EXPECT_EQ(p.captureModeRequirementsMet(), (std::set{R::selfTimer, R::captureBar}));

  // With both measuring tools on and opening images off, one action is left in the set, which ties
  // editClipboardImage to openImages and not to a measuring tool.
  p.measure.pixelRuler = p.measure.colorPicker = true;
  p.openImages = false;
  EXPECT_EQ(p.measureAndOpenActionsOff(), std::set<ActionID>{ActionID("editClipboardImage")});
  EXPECT_TRUE(p.measureShortcutsOff().empty());

  p.measure.colorPicker = false;
  auto off = p.measureAndOpenActionsOff();
  for (const char* id : {"pickColor", "pickColorHex", "pickColorRGB", "pickColorSwiftUI", "pickColorNSColor"})
    EXPECT_TRUE(off.count(ActionID(id))) << id;
  // The action is given a key first, because without one the next check would pass whatever the
  // switch said.
  p.actions.hotkeys[ActionID("pickColorHex")] = *Hotkey::parsing("ctrl+option+h");
  EXPECT_FALSE(p.registeredActionHotkeys().count(ActionID("pickColorHex")));
}

TEST(FeatureSwitches, GlobalShortcutSwitchesAndReasons) {
  CapturePreferences p;
  EXPECT_TRUE(p.isSwitchedOn(HotkeyAction::captureArea));
  EXPECT_FALSE(p.isSwitchedOn(HotkeyAction::captureElement));
  p.elementCapture.enabled = true;
  EXPECT_TRUE(p.isSwitchedOn(HotkeyAction::captureElement));

  EXPECT_EQ(p.switchReason(HotkeyAction::explainError), "Turn on Explain This Error in Settings, AI.");
  EXPECT_EQ(p.switchReason(HotkeyAction::pixelRuler), "Turn on Pixel ruler in Settings, Capture.");
  EXPECT_EQ(p.switchReason(HotkeyAction::pickColor), "Turn on Color picker in Settings, Capture.");
  EXPECT_EQ(p.switchReason(HotkeyAction::captureBar),
            "Turn on Capture bar in Settings, Capture. Until then this key opens that setting.");
  EXPECT_TRUE(p.registeredHotkeys().count(HotkeyAction::captureBar)) << "the bar's key works while it's off";
  // Turns on the switches behind the global shortcuts in one chained assignment, so the loop below
  // can demand that no action still gives a reason. A new action with a switch of its own has to
  // be added here, or the loop fails and names it.
  p.ai.explainErrors = p.measure.pixelRuler = p.measure.colorPicker = p.elementCapture.enabled =
      p.captureModes.scrolling = p.captureModes.captureText = p.captureModes.captureBar = true;
  for (HotkeyAction a : allCases<HotkeyAction>()) EXPECT_FALSE(p.switchReason(a)) << toString(a);
}

// A shortcut Settings shows either is bound or says which switch turns it
// on: none is left unbound without a word. The capture bar's key is bound
// while the bar is off, as it then opens Settings at the switch, which its
// note says.
TEST(FeatureSwitches, EveryUnboundShortcutSaysWhy) {
  struct Case {
    HotkeyAction action;
    std::function<void(CapturePreferences&)> turnOn;
    const char* reason;
  };
  // Pairs each action with the one switch that frees it and the exact text shown until then.
  // captureBar is left out because the loop requires the key to be unbound beforehand, and the
  // bar's key is bound either way.
  const std::vector<Case> cases{
      {HotkeyAction::captureElement, [](CapturePreferences& p) { p.elementCapture.enabled = true; },
       "Turn on Element captures in Settings, Capture."},
      {HotkeyAction::captureScrolling, [](CapturePreferences& p) { p.captureModes.scrolling = true; },
       "Turn on Scrolling captures in Settings, Capture."},
      {HotkeyAction::captureText, [](CapturePreferences& p) { p.captureModes.captureText = true; },
       "Turn on Capture Text in Settings, Capture."},
      {HotkeyAction::pixelRuler, [](CapturePreferences& p) { p.measure.pixelRuler = true; },
       "Turn on Pixel ruler in Settings, Capture."},
      {HotkeyAction::pickColor, [](CapturePreferences& p) { p.measure.colorPicker = true; },
       "Turn on Color picker in Settings, Capture."},
      {HotkeyAction::explainError, [](CapturePreferences& p) { p.ai.explainErrors = true; },
       "Turn on Explain This Error in Settings, AI."},
  };
  CapturePreferences off;
  // Set to false outright, so the cases don't depend on the defaults of these two switches.
  off.measure.pixelRuler = off.measure.colorPicker = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.action));
    // A fresh copy for each case, so a switch turned on for one action can't hide a failure in the
    // next.
    CapturePreferences p = off;
    // An action with no stored key would be missing from the registered view for that reason
    // alone, which would make the next check meaningless.
    ASSERT_TRUE(p.hotkeys.count(c.action));
    EXPECT_FALSE(p.registeredHotkeys().count(c.action));
    EXPECT_EQ(p.switchReason(c.action), c.reason);
    c.turnOn(p);
    EXPECT_TRUE(p.registeredHotkeys().count(c.action));
    EXPECT_FALSE(p.switchReason(c.action));
  }
  for (HotkeyAction a : allCases<HotkeyAction>()) {
    // An action with no stored key has nothing to bind, so it owes no explanation.
    if (!off.hotkeys.count(a)) continue;
    EXPECT_TRUE(off.registeredHotkeys().count(a) || off.switchReason(a)) << toString(a) << " is unbound, with no word";
  }
  // Bound while the bar is off, and it says what it does then.
  EXPECT_FALSE(off.captureModes.captureBar);
  EXPECT_TRUE(off.registeredHotkeys().count(HotkeyAction::captureBar));
  EXPECT_TRUE(off.switchReason(HotkeyAction::captureBar));
}

}  // namespace
}  // namespace pictrove
