/*
 * Exercises the preferences record as a whole: its defaults, its JSON form, its trip through a
 * store and the repairs made while reading. Most tests change a JSON record, read it with fromJson
 * and compare fields, since reading is where fallbacks, clamping, migration and shortcut conflicts
 * are settled. Values set directly in code skip those repairs until they are saved and read again.
 * The last tests cover the choice of save folder and the texts and colours of enumerations.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {
namespace {

// Reads a record that is expected to be accepted. A refusal is reported with its text, and the
// defaults stand in so that the calling test can run on without touching an empty optional.
CapturePreferences decoded(const char* text) {
  auto p = CapturePreferences::fromJson(Json::parse(text));
  EXPECT_TRUE(p) << text;
  return p.value_or(CapturePreferences{});
}

// Parses a shortcut such as "ctrl+option+a"; a text that doesn't parse fails the test and yields
// an empty Hotkey.
Hotkey key(const char* text) {
  auto h = Hotkey::parsing(text);
  EXPECT_TRUE(h) << text;
  return h.value_or(Hotkey{});
}

TEST(CapturePreferences, DefaultsAndFreshStore) {
  MemoryDefaultsStore store;
  CapturePreferences p = CapturePreferences::load(store);
  // This equality would still hold if a default were changed by accident, so the lines below pin
  // the values themselves.
  EXPECT_EQ(p, CapturePreferences{});
  EXPECT_EQ(p.imageFormat, ImageFormat::png);
  EXPECT_EQ(p.imageQuality, 0.9);
  EXPECT_EQ(p.afterScreenshot, AfterCaptureAction::quickAccess);
  EXPECT_EQ(p.hotkeys.size(), 14u);
  EXPECT_TRUE(p.keepHistory && p.useNotch && p.openImages);
  EXPECT_FALSE(p.beforeAfterPairs || p.beautify.enabled || p.smartPaste || p.deleteLastCapture || p.playSound);
}

TEST(CapturePreferences, StoredValuesThatAreNoRecordGiveTheDefaults) {
  // The first value is a JSON string whose text merely looks like an object. It isn't parsed a
  // second time, so it counts as no record, like the array and the number.
  for (Json stored : {Json("{\"imageFormat\":\"jpeg\"}"), Json::array(), Json(3)}) {
    MemoryDefaultsStore store;
    store.setValue(CapturePreferences::defaultsKey, stored);
    EXPECT_EQ(CapturePreferences::load(store), CapturePreferences{}) << stored.dump();
    EXPECT_EQ(*store.value(CapturePreferences::defaultsKey), stored);  // left untouched
  }
  EXPECT_FALSE(CapturePreferences::fromJson(Json(3)));
}

// Fields are moved off their defaults so that one which is not written, or not read back, breaks
// the final equality. A new field should be set here too, and the key count raised.
TEST(CapturePreferences, RoundTripsEveryFieldThroughTheStore) {
  CapturePreferences p;
  p.saveFolderPath = "~/Shots";
  p.filenamePattern = "";
  p.imageFormat = ImageFormat::heic;
  // Numbers here must lie within the ranges that reading enforces, such as 0.1 to 1 for quality
  // and 0 to 200 for padding; otherwise the loaded value would be clamped and differ from p.
  p.imageQuality = 0.5;
  p.saveAutomatically = p.copyToClipboard = p.showQuickAccess = p.windowShadow = false;
  p.quickAccessCorner = ScreenCorner::topRight;
  p.quickAccessAutoDismiss = 15;
  p.windowPadding = 48;
  p.windowPaddingBackground = PaddingBackground::desktopGreen;
  p.fullScreenScope = FullScreenScope::allDisplays;
  p.showCursorInScreenshots = p.playSound = p.systemShortcutsReplaced = true;
  // Leaves 13 bindings in memory, while the stored record below still has 14 entries: the unbound
  // action is written as an empty text. Leaving it out would bring its default back on the next
  // read.
  p.hotkeys.erase(HotkeyAction::captureText);
  p.hotkeys[HotkeyAction::captureArea] = key("ctrl+option+a");
  p.recording.frameRate = 60;
  p.keepHistory = p.useNotch = false;
  p.hasCompletedOnboarding = true;
  p.ai.askAI = true;
  p.agent.includeBrowserAddress = true;
  p.afterScreenshot = AfterCaptureAction::openEditor;
  p.afterRecording = AfterCaptureAction::copy;
  p.closeEditorAfterSaving = p.confirmEditorDiscard = false;
  p.historyLimit = 7;
  p.historyUnlimited = p.beforeAfterPairs = p.smartPaste = p.deleteLastCapture = true;
  p.actions.disabled.insert(ActionID("copy"));
  p.beautify.enabled = true;
  p.elementCapture.enabled = true;
  p.cleanCapture = CleanCapturePreferences{};
  p.shortcutSheet.showWhileHolding = true;
  p.captureModes.selfTimer = 5;
  p.measure.colorPicker = true;
  p.openImages = false;

  MemoryDefaultsStore store;
  p.save(store);
  Json stored = *store.record(CapturePreferences::defaultsKey);
  // That is the 39 keys of a default record plus saveFolderPath, which is written when it is set.
  EXPECT_EQ(stored.size(), 40u);
  EXPECT_EQ(stored["hotkeys"]["captureText"], "");  // unbound stays unbound
  EXPECT_EQ(stored["hotkeys"].size(), 14u);
  EXPECT_EQ(CapturePreferences::load(store), p);

  // Comparison has to reach inside nested groups. If it didn't, the round trip above would pass
  // even with a group's values lost.
  CapturePreferences inGroup = p;
  inGroup.measure.pixelRuler = !inGroup.measure.pixelRuler;
  EXPECT_NE(inGroup, p);
}

// No folder chosen is expressed by a missing key, not by null or an empty text, and reads back as
// an empty optional.
TEST(CapturePreferences, AbsentSaveFolderIsNotWritten) {
  Json j = CapturePreferences{}.toJson();
  EXPECT_FALSE(j.contains("saveFolderPath"));
  EXPECT_EQ(j.size(), 39u);
  EXPECT_FALSE(CapturePreferences::fromJson(j)->saveFolderPath);
}

// A record without playSound, or with null there, reads as sound on, whereas a newly built
// CapturePreferences has it off. The two defaults differ, so a fresh store and a stored empty
// object don't give equal preferences.
TEST(CapturePreferences, EmptyObjectReadsDefaultsExceptTheSound) {
  CapturePreferences p = decoded("{}");
  EXPECT_TRUE(p.playSound);
  // Evens out the one known difference so that the comparison covers all the other fields.
  p.playSound = false;
  EXPECT_EQ(p, CapturePreferences{});
  EXPECT_TRUE(decoded(R"({"playSound": null})").playSound);
  EXPECT_FALSE(decoded(R"({"playSound": false})").playSound);
}

// Each key is read on its own: a wrong type, an unknown name or an unusable number costs that key
// its value and no other.
TEST(CapturePreferences, UnreadableKeysTakeTheirFallbackAndKeepTheRest) {
  CapturePreferences p = decoded(R"({
    "imageFormat": "gif", "imageQuality": "high", "quickAccessCorner": 3,
    "recording": 12, "ai": [], "beautify": null, "measure": "x",
    "keepHistory": false, "filenamePattern": "{date}", "openImages": false,
    "historyLimit": 1.5, "windowPadding": 1e40
  })");
  EXPECT_EQ(p.imageFormat, ImageFormat::png);
  EXPECT_EQ(p.imageQuality, 0.9);
  EXPECT_EQ(p.quickAccessCorner, ScreenCorner::bottomLeft);
  EXPECT_EQ(p.recording, RecordingPreferences{});
  EXPECT_EQ(p.ai, AIPreferences{});
  // 1.5 is not a whole number, so the limit falls back to 50 and isn't rounded.
  EXPECT_EQ(p.historyLimit, 50);
  // 1e40 doesn't fit a 64-bit integer, so it counts as unreadable and gives the default 0, not the
  // upper bound of 200 that a readable 500 would get.
  EXPECT_EQ(p.windowPadding, 0);
  EXPECT_FALSE(p.keepHistory);
  EXPECT_FALSE(p.openImages);
  EXPECT_EQ(p.filenamePattern, "{date}");
}

// Readable numbers outside their range move to the nearest bound: quality to 0.1 or 1, padding to
// 0 or 200, a negative dismiss time to 0 and a history limit below 1 to 1. In the second row the
// dismiss time is absent, so its 0 is the default.
TEST(CapturePreferences, NumbersAreClampedWhenRead) {
  struct Case { const char* json; double quality; std::int64_t dismiss, padding, limit; };
  const Case cases[] = {
      {R"({"imageQuality": 0, "quickAccessAutoDismiss": -3, "windowPadding": -5, "historyLimit": 0})", 0.1, 0, 0, 1},
      {R"({"imageQuality": 1.5, "windowPadding": 500, "historyLimit": -10})", 1.0, 0, 200, 1},
      {R"({"imageQuality": 0.3, "quickAccessAutoDismiss": 7, "windowPadding": 17, "historyLimit": 9})", 0.3, 7, 17, 9},
  };
  for (const auto& c : cases) {
    CapturePreferences p = decoded(c.json);
    EXPECT_EQ(p.imageQuality, c.quality) << c.json;
    EXPECT_EQ(p.quickAccessAutoDismiss, c.dismiss) << c.json;
    EXPECT_EQ(p.windowPadding, c.padding) << c.json;
    EXPECT_EQ(p.historyLimit, c.limit) << c.json;
  }
  CapturePreferences set;
  set.historyLimit = 0;  // code may set anything; only reads clamp
  EXPECT_EQ(set.historyLimit, 0);
}

// When an action is absent or its name is unknown, it is derived from showQuickAccess and
// copyToClipboard, which count as on if missing. So quick access off together with "fromTheFuture"
// gives copyAndSave for the screenshot and save for the recording. A readable action wins over
// both switches, as in the last row.
TEST(CapturePreferences, AfterCaptureActionsMigrateFromOlderSwitches) {
  struct Case { const char* json; AfterCaptureAction screenshot, recording; };
  const Case cases[] = {
      {"{}", AfterCaptureAction::quickAccess, AfterCaptureAction::quickAccess},
      {R"({"showQuickAccess": false, "copyToClipboard": true})", AfterCaptureAction::copyAndSave, AfterCaptureAction::save},
      {R"({"showQuickAccess": false, "copyToClipboard": false})", AfterCaptureAction::save, AfterCaptureAction::save},
      {R"({"showQuickAccess": false, "afterScreenshot": "fromTheFuture"})", AfterCaptureAction::copyAndSave, AfterCaptureAction::save},
      {R"({"showQuickAccess": false, "afterScreenshot": "copy", "afterRecording": "openEditor"})", AfterCaptureAction::copy, AfterCaptureAction::openEditor},
  };
  for (const auto& c : cases) {
    CapturePreferences p = decoded(c.json);
    EXPECT_EQ(p.afterScreenshot, c.screenshot) << c.json;
    EXPECT_EQ(p.afterRecording, c.recording) << c.json;
  }
}

// Reading tells three cases apart: an empty text leaves the action unbound, a missing member
// receives its default if no other shortcut uses it, and a missing hotkeys key restores the full
// set.
TEST(CapturePreferences, GlobalShortcutsAreRebuilt) {
  Json allEmpty = Json::object();
  for (HotkeyAction a : allCases<HotkeyAction>()) allEmpty[std::string(toString(a))] = "";
  EXPECT_TRUE(decoded(Json{{"hotkeys", allEmpty}}.dump().c_str()).hotkeys.empty());

  // A missing member gets its default.
  Json withoutText = CapturePreferences{}.toJson();
  withoutText["hotkeys"].erase("captureText");
  EXPECT_EQ(CapturePreferences::fromJson(withoutText)->hotkeys.at(HotkeyAction::captureText),
            defaultHotkey(HotkeyAction::captureText));

  // ...unless another stored global shortcut holds it.
  Json stolen = CapturePreferences{}.toJson();
  // Area capture loses its entry while window capture holds its default keys. Filling in the
  // default would bind one shortcut to two actions, so area capture stays unbound.
  stolen["hotkeys"].erase("captureArea");
  stolen["hotkeys"]["captureWindow"] = defaultHotkey(HotkeyAction::captureArea).description();
  auto p = CapturePreferences::fromJson(stolen);
  EXPECT_FALSE(p->hotkeys.count(HotkeyAction::captureArea));
  EXPECT_EQ(p->hotkeys.at(HotkeyAction::captureWindow), defaultHotkey(HotkeyAction::captureArea));

  // ...or an action shortcut uses it.
  Json byAction = CapturePreferences{}.toJson();
  // The conflict check also looks at the actions group, so the stored choice for copy survives and
  // the global default gives way.
  byAction["hotkeys"].erase("captureText");
  byAction["actions"]["hotkeys"]["copy"] = defaultHotkey(HotkeyAction::captureText).description();
  p = CapturePreferences::fromJson(byAction);
  EXPECT_FALSE(p->hotkeys.count(HotkeyAction::captureText));
  EXPECT_EQ(p->actions.hotkeys.at(ActionID("copy")), defaultHotkey(HotkeyAction::captureText));

  // An absent hotkeys key gives every default.
  EXPECT_EQ(decoded("{}").hotkeys, hotkeyActionDefaults());
}

// Here both shortcuts are stored, so neither is a filled-in default, and the action's one is
// dropped. The binding for copyAndClose is there to show that only the equal one goes.
TEST(CapturePreferences, GlobalShortcutWinsOverAnEqualActionShortcut) {
  Json j = CapturePreferences{}.toJson();
  j["hotkeys"]["captureArea"] = "ctrl+option+x";
  j["actions"]["hotkeys"]["copy"] = "ctrl+option+x";
  j["actions"]["hotkeys"]["copyAndClose"] = "ctrl+option+y";
  auto p = CapturePreferences::fromJson(j);
  EXPECT_EQ(p->hotkeys.at(HotkeyAction::captureArea), key("ctrl+option+x"));
  EXPECT_FALSE(p->actions.hotkeys.count(ActionID("copy")));
  EXPECT_EQ(p->actions.hotkeys.at(ActionID("copyAndClose")), key("ctrl+option+y"));
}

TEST(CapturePreferences, SaveFolder) {
  const char* home = std::getenv("HOME");
  // Must stop the test, since a path can't be built from a null pointer below.
  ASSERT_NE(home, nullptr);
  // Screenshots folder first, recordings folder second. Both lie outside the usual home so that a
  // result taken from HOME would show.
  const SaveFolders desktop{"/home/other/Pictures/Screenshots", "/home/other/Videos/Screencasts"};
  using Kind = CaptureKind;
  CapturePreferences p;
  // No folder chosen: the desktop's folder for each kind.
  EXPECT_EQ(p.saveFolder(desktop), std::filesystem::path("/home/other/Pictures/Screenshots"));
  EXPECT_EQ(p.saveFolder(desktop, Kind::recording), std::filesystem::path("/home/other/Videos/Screencasts"));
  // An empty path counts as no choice, just like an unset one.
  p.saveFolderPath = "";
  EXPECT_EQ(p.saveFolder(desktop, Kind::screenshot), std::filesystem::path("/home/other/Pictures/Screenshots"));
  EXPECT_EQ(p.saveFolder(desktop, Kind::recording), std::filesystem::path("/home/other/Videos/Screencasts"));
  // A chosen folder takes every kind.
  p.saveFolderPath = "~/Shots";
  EXPECT_EQ(p.saveFolder(desktop), std::filesystem::path(home) / "Shots");
  EXPECT_EQ(p.saveFolder(desktop, Kind::recording), std::filesystem::path(home) / "Shots");
  p.saveFolderPath = "~";
  EXPECT_EQ(p.saveFolder(desktop), std::filesystem::path(home));
  // The name after the tilde selects that user's home, not a folder inside the current one. The
  // expected path relies on root's home being /root.
  p.saveFolderPath = "~root/x";
  EXPECT_EQ(p.saveFolder(desktop), std::filesystem::path("/root/x"));
  p.saveFolderPath = "/srv/shots";
  EXPECT_EQ(p.saveFolder(desktop, Kind::recording), std::filesystem::path("/srv/shots"));
}

TEST(CapturePreferences, EnumerationTexts) {
  EXPECT_FALSE(rgba(PaddingBackground::transparent));
  // Components run from 0 to 1, so 237 of 255 becomes about 0.93; the fourth is full opacity.
  // Transparent has no colour at all, hence the empty result above.
  EXPECT_EQ(*rgba(PaddingBackground::desktopGreen), (std::array{237.0 / 255, 242.0 / 255, 229.0 / 255, 1.0}));
  EXPECT_EQ(title(PaddingBackground::desktopGreen), "Canvas green");
  // The stored form is the raw name, so the title shown to people can change without breaking
  // saved records.
  EXPECT_EQ(json::write(PaddingBackground::desktopGreen), Json("desktopGreen"));
  for (const char* sheet : {"{}", R"({"showWhileHolding": "yes"})", R"({"showWhileHolding": null})"})
    EXPECT_FALSE(ShortcutSheetPreferences::fromJson(Json::parse(sheet))->showWhileHolding) << sheet;
  EXPECT_FALSE(ShortcutSheetPreferences::fromJson(Json(true)));
}

}  // namespace
}  // namespace pictrove
