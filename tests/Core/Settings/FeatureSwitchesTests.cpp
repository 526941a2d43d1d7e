#include <gtest/gtest.h>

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
  EXPECT_TRUE(p.actions.hotkeys.count(ActionID("pasteAsMarkdown")));
  EXPECT_FALSE(registered.count(ActionID("pasteAsMarkdown")));
  EXPECT_FALSE(registered.count(ActionID("deleteLastCapture")));

  p.deleteLastCapture = true;
  p.beautify.enabled = true;
  EXPECT_EQ(p.switchesOn(), (std::set{R::beautify, R::deleteLastCapture}));
  EXPECT_FALSE(p.actionsSwitchedOff().count(ActionID("beautify")));
  EXPECT_TRUE(p.registeredActionHotkeys().count(ActionID("deleteLastCapture")));
  p.actions.disabled.insert(ActionID("deleteLastCapture"));
  EXPECT_FALSE(p.registeredActionHotkeys().count(ActionID("deleteLastCapture")));
}

TEST(FeatureSwitches, CaptureModesMeasureAndOpenImages) {
  CapturePreferences p;
  EXPECT_TRUE(p.captureModeRequirementsMet().empty());
  p.captureModes.selfTimer = 5;
  p.captureModes.captureBar = true;
  EXPECT_EQ(p.captureModeRequirementsMet(), (std::set{R::selfTimer, R::captureBar}));

  p.measure.pixelRuler = p.measure.colorPicker = true;
  p.openImages = false;
  EXPECT_EQ(p.measureAndOpenActionsOff(), std::set<ActionID>{ActionID("editClipboardImage")});
  EXPECT_TRUE(p.measureShortcutsOff().empty());

  p.measure.colorPicker = false;
  auto off = p.measureAndOpenActionsOff();
  for (const char* id : {"pickColor", "pickColorHex", "pickColorRGB", "pickColorSwiftUI", "pickColorNSColor"})
    EXPECT_TRUE(off.count(ActionID(id))) << id;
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
  EXPECT_FALSE(p.switchReason(HotkeyAction::captureScrolling));
  p.ai.explainErrors = p.measure.pixelRuler = p.measure.colorPicker = true;
  for (HotkeyAction a : allCases<HotkeyAction>()) EXPECT_FALSE(p.switchReason(a)) << toString(a);
}

}  // namespace
}  // namespace pictrove
