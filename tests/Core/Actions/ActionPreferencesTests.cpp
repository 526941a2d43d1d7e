/*
 * Checks which shortcuts and switched-off actions survive being stored as JSON and read back, and
 * which of them take effect. Reading lets a missing or malformed entry fall back to its default,
 * unless another row has taken that shortcut, and the active shortcuts are a filtered view of the
 * stored ones. The rules tests then hold a proposed shortcut against the palette key, the system,
 * the global shortcuts and the other rows, where the order of the reported issues counts.
 */
#include <gtest/gtest.h>

#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Actions/ActionPreferences.h"

namespace pictrove {
namespace {

// The parse result is dereferenced unchecked, so text must be a valid shortcut.
Hotkey key(const char* text) { return *Hotkey::parsing(text); }

const std::map<ActionID, Hotkey> defaults{
    {ActionID::commandPalette, key("shift+cmd+k")},
    {ActionID::pasteAsMarkdown, key("option+cmd+v")},
    {ActionID::deleteLastCapture, key("ctrl+shift+delete")},
};

TEST(ActionPreferences, FreshValueAndItsStoredForm) {
  ActionPreferences fresh;
  EXPECT_TRUE(fresh.disabled.empty());
  EXPECT_EQ(fresh.hotkeys, defaults);
  EXPECT_EQ(fresh.activeHotkeys(), defaults);
  // Comparing the dumped text also fixes the member order: the shortcuts do not come out
  // alphabetically, while the disabled ids below do (copy, gone, translate).
  EXPECT_EQ(json::dump(fresh.toJson()),
            R"({"disabled":[],"hotkeys":{"commandPalette":"shift+cmd+k","pasteAsMarkdown":"option+cmd+v",)"
            R"("deleteLastCapture":"ctrl+shift+delete"}})");

  // A removed default is written as "" and stays removed; entries for rows
  // with a global slot or outside the catalogue are never written.
  ActionPreferences custom;
  custom.hotkeys.erase(ActionID::pasteAsMarkdown);
  custom.hotkeys[ActionID::pin] = key("cmd+shift+p");
  custom.hotkeys[ActionID::captureArea] = key("cmd+1");
  custom.hotkeys[ActionID("gone")] = key("cmd+2");
  // An id outside the catalogue is kept in disabled, although the same id is dropped from hotkeys.
  custom.disabled = {ActionID::translate, ActionID("gone"), ActionID::copy};
  Json stored = custom.toJson();
  EXPECT_EQ(json::dump(stored),
            R"({"disabled":["copy","gone","translate"],"hotkeys":{"pin":"shift+cmd+p",)"
            R"("commandPalette":"shift+cmd+k","pasteAsMarkdown":"","deleteLastCapture":"ctrl+shift+delete"}})");
  // The value read back is equal only once the two unwritten entries are erased from custom. The
  // removed pasteAsMarkdown needs its empty string in the stored form: with no entry at all,
  // fromJson would give option+cmd+v back.
  auto read = ActionPreferences::fromJson(stored);
  ASSERT_TRUE(read);
  custom.hotkeys.erase(ActionID::captureArea);
  custom.hotkeys.erase(ActionID("gone"));
  EXPECT_EQ(*read, custom);
}

TEST(ActionPreferences, DecodesMemberByMember) {
  using Keys = std::map<ActionID, Hotkey>;
  using Ids = std::set<ActionID>;
  // Removals come first and extras last, so an id in both lists ends up with the extra shortcut.
  auto without = [](std::initializer_list<ActionID> ids, Keys extra = {}) {
    Keys out = defaults;
    for (const auto& id : ids) out.erase(id);
    for (const auto& [id, hotkey] : extra) out[id] = hotkey;
    return out;
  };
  struct Case { const char* json; Ids disabled; Keys hotkeys; };
  // A null or wrongly typed member counts as absent, and a bad entry costs only itself. With
  // "nonsense", pin gets nothing because it has no default, while pasteAsMarkdown set to 5 keeps
  // its own. An empty string is what removes a default.
  const Case cases[] = {
      {R"({})", {}, defaults},
      {R"({"disabled": null, "hotkeys": null})", {}, defaults},
      {R"({"hotkeys": {"pasteAsMarkdown": ""}})", {}, without({ActionID::pasteAsMarkdown})},
      {R"({"hotkeys": {"pin": "nonsense", "copy": "cmd+shift+c"}})", {}, without({}, {{ActionID::copy, key("cmd+shift+c")}})},
      // One malformed member is skipped; the custom shortcut beside it stays.
      {R"({"hotkeys": {"pin": "cmd+shift+p", "pasteAsMarkdown": 5}})", {}, without({}, {{ActionID::pin, key("cmd+shift+p")}})},
      {R"({"hotkeys": {"pin": "cmd+shift+p", "deleteLastCapture": null, "copy": ["cmd+c"]}})", {},
       without({}, {{ActionID::pin, key("cmd+shift+p")}})},
      // A default already taken by another row is not given again.
      {R"({"hotkeys": {"pin": "⇧⌘K"}})", {}, without({ActionID::commandPalette}, {{ActionID::pin, key("shift+cmd+k")}})},
      {R"({"hotkeys": {"captureArea": "cmd+1", "gone": "cmd+2"}})", {}, defaults},
      {R"({"hotkeys": "ctrl+shift+k"})", {}, defaults},
      {R"({"hotkeys": ["pin"]})", {}, defaults},
      // One element that is not a string is skipped; the others still turn off.
      {R"({"disabled": ["pin", 5, "copy", "pin", null]})", {ActionID::pin, ActionID::copy}, defaults},
      {R"({"disabled": "pin"})", {}, defaults},
      {R"({"disabled": ["settings", "quit", "gone"]})", {ActionID::settings, ActionID::quit, ActionID("gone")}, defaults},
  };
  for (const auto& c : cases) {
    auto read = ActionPreferences::fromJson(Json::parse(c.json));
    ASSERT_TRUE(read) << c.json;
    EXPECT_EQ(read->disabled, c.disabled) << c.json;
    EXPECT_EQ(read->hotkeys, c.hotkeys) << c.json;
  }
  // Tolerance stops at the top level: a value that is not an object gives nullopt instead of the
  // defaults, so a caller can tell it from an empty object.
  for (const char* notObject : {"[]", "\"actions\"", "null", "3"})
    EXPECT_EQ(ActionPreferences::fromJson(Json::parse(notObject)), std::nullopt) << notObject;
}

TEST(ActionPreferences, TurningOffAndActiveShortcuts) {
  ActionPreferences prefs;
  prefs.set(ActionID::pasteAsMarkdown, false);
  prefs.set(ActionID::pasteAsMarkdown, false);
  prefs.set(ActionID::settings, false);
  prefs.set(ActionID::quit, false);
  prefs.set(ActionID("gone"), false);
  EXPECT_EQ(prefs.disabled, (std::set<ActionID>{ActionID::pasteAsMarkdown, ActionID::settings, ActionID::quit,
                                                ActionID("gone")}));
  // set records settings and quit as disabled, but isOn still reports them on. An unknown id
  // follows the set: gone is off, and other, which was not switched off, is on.
  EXPECT_FALSE(prefs.isOn(ActionID::pasteAsMarkdown));
  EXPECT_TRUE(prefs.isOn(ActionID::settings));
  EXPECT_TRUE(prefs.isOn(ActionID::quit));
  EXPECT_FALSE(prefs.isOn(ActionID("gone")));
  EXPECT_TRUE(prefs.isOn(ActionID("other")));

  prefs.hotkeys[ActionID::captureArea] = key("cmd+1");  // has a global slot
  prefs.hotkeys[ActionID("gone")] = key("cmd+2");
  prefs.hotkeys[ActionID::settings] = key("cmd+3");
  // Of six stored shortcuts three remain: pasteAsMarkdown is off, captureArea has a global slot
  // and gone is not in the catalogue. settings stays because it counts as on despite being in
  // disabled.
  EXPECT_EQ(prefs.activeHotkeys(),
            (std::map<ActionID, Hotkey>{{ActionID::commandPalette, key("shift+cmd+k")},
                                        {ActionID::deleteLastCapture, key("ctrl+shift+delete")},
                                        {ActionID::settings, key("cmd+3")}}));
  // Filtering leaves the stored map alone, so it still holds three defaults and three additions.
  EXPECT_EQ(prefs.hotkeys.size(), 6u);

  ActionPreferences once = prefs;
  prefs.set(ActionID::pasteAsMarkdown, true);
  prefs.set(ActionID::pasteAsMarkdown, true);
  once.set(ActionID::pasteAsMarkdown, true);
  EXPECT_EQ(prefs, once);

  ActionPreferences restored;
  auto globals = hotkeyActionDefaults();
  globals[HotkeyAction::pickColor] = key("shift+cmd+k");
  // Shortcuts that a global one already uses are taken from the actions. With pickColor on
  // shift+cmd+k, commandPalette loses its default, and the two others, which clash with nothing,
  // stay.
  restored.dropHotkeys(globals);
  EXPECT_EQ(restored.hotkeys, (std::map<ActionID, Hotkey>{{ActionID::pasteAsMarkdown, key("option+cmd+v")},
                                                          {ActionID::deleteLastCapture, key("ctrl+shift+delete")}}));
  EXPECT_TRUE(restored.disabled.empty());
}

TEST(ActionHotkeyRules, IssuesInOrder) {
  using I = ActionHotkeyIssue;
  using Issues = std::vector<I>;
  const auto globals = hotkeyActionDefaults();
  std::map<ActionID, Hotkey> actions = defaults;
  actions[ActionID::copy] = key("shift+a");
  actions[ActionID::pin] = key("ctrl+shift+4");
  actions[ActionID::quit] = key("cmd+shift+q");
  actions[ActionID("gone")] = key("cmd+shift+g");
  struct Case { const char* shortcut; ActionID action; Issues expected; };
  // Problems with the shortcut itself come before clashes, and a global clash before one with a
  // row: ctrl+shift+4 for edit lists Capture Area, then Pin to Screen. A row does not clash with
  // itself, so the same shortcut for pin leaves only Capture Area.
  const Case cases[] = {
      {"cmd+k", ActionID::edit, {I::paletteKey()}},
      {"cmd+shift+k", ActionID::edit, {I::usedBy("Command Palette\u2026")}},
      {"ctrl+shift+k", ActionID::edit, {}},
      {"cmd+space", ActionID::edit, {I::shortcut(HotkeyIssue::system("switching input sources"))}},
      {"shift+cmd+4", ActionID::edit, {I::shortcut(HotkeyIssue::systemScreenshot("Save picture of selected area"))}},
      {"ctrl+shift+4", ActionID::edit, {I::usedBy("Capture Area"), I::usedBy("Pin to Screen")}},
      {"ctrl+shift+4", ActionID::pin, {I::usedBy("Capture Area")}},
      {"option+cmd+v", ActionID::pasteAsMarkdown, {}},
      {"option+cmd+v", ActionID::edit, {I::usedBy("Paste as Markdown")}},
      {"shift+a", ActionID::edit, {I::shortcut(HotkeyIssue::needsModifier()), I::usedBy("Copy")}},
      {"cmd+shift+q", ActionID::edit, {I::usedBy("Quit Pictrove")}},
      {"cmd+shift+g", ActionID::edit, {}},
      {"f5", ActionID::edit, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ActionHotkeyRules::issues(key(c.shortcut), c.action, globals, actions), c.expected)
        << c.shortcut << " for " << c.action.rawValue;

  EXPECT_EQ(I::paletteKey().message(),
            "Super+K opens the command palette over Quick Access. Pick another shortcut.");
  EXPECT_EQ(I::usedBy("Copy").message(), "Already used for Copy.");
  EXPECT_EQ(I::shortcut(HotkeyIssue::system("Quit")).message(),
            "The desktop or the program in front uses this for Quit. Pick another shortcut.");
  // The reserved cmd+k is separate from commandPalette's default, shift+cmd+k, so the two give
  // different issues above.
  EXPECT_EQ(ActionHotkeyRules::paletteKey(), key("cmd+k"));
}

TEST(ActionHotkeyRules, ActionUsingTakesTheEarliestRow) {
  const Hotkey shared = key("cmd+shift+b");
  std::map<ActionID, Hotkey> map{{ActionID::beautify, shared}, {ActionID::captureArea, shared}};
  // captureArea wins although beautify stands first in the initializer. Without a match the result
  // is null, also when the only holder is an id outside the catalogue.
  EXPECT_EQ(ActionHotkeyRules::actionUsing(shared, map)->id, ActionID::captureArea);
  EXPECT_EQ(ActionHotkeyRules::actionUsing(key("cmd+shift+n"), map), nullptr);
  EXPECT_EQ(ActionHotkeyRules::actionUsing(shared, {{ActionID("gone"), shared}}), nullptr);
}

}  // namespace
}  // namespace pictrove
