/*
 * Checks how a key code plus a set of modifiers turns into text and back, and which shortcuts an
 * action may take. Parsing accepts loose user text, while description() writes the stored form and
 * display() the shown one. Defaults and system replacements are maps from action to hotkey, and
 * the rules judge one hotkey against such a map. Modifier sets are sums of Ctrl 1, Alt 2, Shift 4
 * and Super 8, which explains the raw numbers expected below.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/HotkeyRules.h"

namespace pictrove {
namespace {

constexpr HotkeyModifiers ctrl = HotkeyModifiers::control();
constexpr HotkeyModifiers opt = HotkeyModifiers::option();
constexpr HotkeyModifiers shift = HotkeyModifiers::shift();
constexpr HotkeyModifiers cmd = HotkeyModifiers::command();

// Positions matter as well as contents: letters fill 0 to 25, digits 26 to 35, then signs, named
// keys, F1 to F12 at 56 to 67, and print at 68. Neither alphabet nor value gives the place within
// a group: b sits at 10, and 6 with code 22 comes before 5 with code 23.
TEST(HotkeyKey, TableHasEveryKeyOnceInOrder) {
  const auto& keys = HotkeyKey::all();
  ASSERT_EQ(keys.size(), 69u);
  // Sets drop repeats, so sizes equal to the table's show that no code and no name occurs twice.
  std::set<std::uint32_t> codes;
  std::set<std::string> names;
  for (const auto& key : keys) {
    codes.insert(key.code);
    names.insert(key.name);
  }
  EXPECT_EQ(codes.size(), 69u);
  EXPECT_EQ(names.size(), 69u);

  struct Row { std::size_t index; std::uint32_t code; const char* name; const char* symbol; };
  const Row rows[] = {
      {0, 0, "a", "A"},        {6, 6, "z", "Z"},        {10, 11, "b", "B"},       {25, 46, "m", "M"},
      {26, 18, "1", "1"},      {30, 22, "6", "6"},      {31, 23, "5", "5"},       {35, 29, "0", "0"},
      {36, 24, "=", "="},      {37, 27, "-", "-"},      {42, 42, "\\", "\\"},     {46, 50, "`", "`"},
      {47, 36, "return", "↩"}, {49, 49, "space", "Space"}, {50, 51, "delete", "⌫"}, {51, 53, "escape", "⎋"},
      {52, 123, "left", "←"},  {55, 126, "up", "↑"},    {56, 122, "f1", "F1"},    {60, 96, "f5", "F5"},
      {65, 109, "f10", "F10"}, {67, 111, "f12", "F12"}, {68, 105, "print", "Print"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(keys[r.index].code, r.code) << r.name;
    EXPECT_EQ(keys[r.index].name, r.name);
    EXPECT_EQ(keys[r.index].symbol, r.symbol);
  }
  std::size_t functionKeys = 0;
  for (const auto& key : keys) functionKeys += key.isFunctionKey() ? 1 : 0;
  EXPECT_EQ(functionKeys, 12u);
  // A name that merely starts with f must not count as a function key.
  EXPECT_FALSE(HotkeyKey::named("f")->isFunctionKey());
}

TEST(HotkeyKey, NamesAliasesAndSymbols) {
  struct Case { const char* text; const char* name; };
  const Case cases[] = {
      {"esc", "escape"}, {"ESC", "escape"}, {"⎋", "escape"}, {"enter", "return"}, {"↩", "return"},
      {"backspace", "delete"}, {"⌫", "delete"}, {"⇥", "tab"}, {"←", "left"}, {"Space", "space"},
      {"SPACE", "space"}, {"F5", "f5"}, {"f", "f"}, {"K", "k"}, {"nonsense", nullptr}, {"", nullptr},
  };
  // Lookup ignores letter case and also takes symbols and alternative words. Empty or unknown text
  // gives a null pointer, not some default key, so callers have to check before reading through
  // it.
  for (const auto& c : cases) {
    const HotkeyKey* key = HotkeyKey::named(c.text);
    if (!c.name) {
      EXPECT_EQ(key, nullptr) << c.text;
    } else {
      ASSERT_NE(key, nullptr) << c.text;
      EXPECT_EQ(key->name, c.name) << c.text;
    }
  }
  EXPECT_EQ(HotkeyKey::forCode(96)->symbol, "F5");
  // No key has code 106, which is why it serves below as a code without a name.
  EXPECT_EQ(HotkeyKey::forCode(106), nullptr);
  EXPECT_EQ(HotkeyKey::forCode(105)->symbol, "Print");
}

TEST(Hotkey, ParsesEveryTextForm) {
  struct Case { const char* text; std::optional<Hotkey> expected; const char* stored; const char* display; };
  // Modifiers may repeat and come in any order, and the key may stand first, as in 4+ctrl. Words
  // are split by a plus, a minus or one space, while symbols stand directly before the key. The
  // styles don't mix, so ⌘+a fails although ⌥F5 passes. A minus can also be the key: in ctrl-- the
  // first separates and the second is the key with code 27.
  const Case cases[] = {
      {"ctrl+shift+4", Hotkey{21, ctrl | shift}, "ctrl+shift+4", "Ctrl+Shift+4"},
      {"Shift+Ctrl+4", Hotkey{21, ctrl | shift}, "ctrl+shift+4", "Ctrl+Shift+4"},
      {"control shift 4", Hotkey{21, ctrl | shift}, "ctrl+shift+4", "Ctrl+Shift+4"},
      {"ctrl-shift-4", Hotkey{21, ctrl | shift}, "ctrl+shift+4", "Ctrl+Shift+4"},
      {"⌃⇧4", Hotkey{21, ctrl | shift}, "ctrl+shift+4", "Ctrl+Shift+4"},
      {" \t⌃⇧4 ", Hotkey{21, ctrl | shift}, "ctrl+shift+4", "Ctrl+Shift+4"},
      {"⇧⌘4", Hotkey{21, shift | cmd}, "shift+cmd+4", "Shift+Super+4"},
      {"⌘⌘4", Hotkey{21, cmd}, "cmd+4", "Super+4"},
      {"alt+super+ctl+opt+space", Hotkey{49, ctrl | opt | cmd}, "ctrl+option+cmd+space", "Ctrl+Alt+Super+Space"},
      {"4+ctrl", Hotkey{21, ctrl}, "ctrl+4", "Ctrl+4"},
      {"cmd+cmd+a", Hotkey{0, cmd}, "cmd+a", "Super+A"},
      {"↩", Hotkey{36, {}}, "return", "Return"},
      {"a", Hotkey{0, {}}, "a", "A"},
      {"cmd+code106", Hotkey{106, cmd}, "cmd+code106", "Super+Key 106"},
      {"code4294967295", Hotkey{4294967295u, {}}, "code4294967295", "Key 4294967295"},
      {"cmd+code0", Hotkey{0, cmd}, "cmd+a", "Super+A"},
      {"esc", Hotkey{53, {}}, "escape", "Esc"},
      {"option+F5", Hotkey{96, opt}, "option+f5", "Alt+F5"},
      {"⌥F5", Hotkey{96, opt}, "option+f5", "Alt+F5"},
      {"⌘Space", Hotkey{49, cmd}, "cmd+space", "Super+Space"},
      {"ctrl--", Hotkey{27, ctrl}, "ctrl+-", "Ctrl+-"},
      {"-", Hotkey{27, {}}, "-", "-"},
      {"Ctrl+Shift+Backspace", Hotkey{51, ctrl | shift}, "ctrl+shift+delete", "Ctrl+Shift+Backspace"},
      {"Alt+Super+Space", Hotkey{49, opt | cmd}, "option+cmd+space", "Alt+Super+Space"},
      {"ctrl+shift+delete", Hotkey{51, ctrl | shift}, "ctrl+shift+delete", "Ctrl+Shift+Backspace"},
      {"⌃⇧⌫", Hotkey{51, ctrl | shift}, "ctrl+shift+delete", "Ctrl+Shift+Backspace"},
      // No hotkey.
      {"", std::nullopt, nullptr, nullptr},
      {"  ", std::nullopt, nullptr, nullptr},
      {"⌘", std::nullopt, nullptr, nullptr},
      {"⌘⌃", std::nullopt, nullptr, nullptr},
      {"⌘+a", std::nullopt, nullptr, nullptr},
      {"⌘cmd+a", std::nullopt, nullptr, nullptr},
      {"⌘code106", std::nullopt, nullptr, nullptr},
      {"a+b", std::nullopt, nullptr, nullptr},
      {"ctrl + a", std::nullopt, nullptr, nullptr},
      {"ctrl+shift", std::nullopt, nullptr, nullptr},
      {"code", std::nullopt, nullptr, nullptr},
      {"codex", std::nullopt, nullptr, nullptr},
      {"code4294967296", std::nullopt, nullptr, nullptr},
      {"cmd+code-5", std::nullopt, nullptr, nullptr},
      {"+", std::nullopt, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The code form reaches keys outside the table. Its number must fit 32 unsigned bits, so
    // code4294967295 is read and code4294967296 refused. A code the table knows is written back by
    // name: cmd+code0 becomes cmd+a.
    auto parsed = Hotkey::parsing(c.text);
    EXPECT_EQ(parsed, c.expected) << c.text;
    // Rejected rows carry null texts and no hotkey, so the written forms can be compared only when
    // both sides hold a value.
    if (!parsed || !c.expected) continue;
    // Different spellings share one stored text, with modifiers in the order Ctrl, Alt, Shift,
    // Super.
    EXPECT_EQ(parsed->description(), c.stored) << c.text;
    EXPECT_EQ(parsed->display(), c.display) << c.text;
  }
}

// Raw values 0 to 15 cover every combination of the four modifier bits, so 70 codes make 1120
// hotkeys. Writing and parsing must undo each other even for minus, which is both a key and a
// separator.
TEST(Hotkey, EveryKeyAndModifierSetReadsBackFromBothForms) {
  std::vector<std::uint32_t> codes;
  for (const auto& key : HotkeyKey::all()) codes.push_back(key.code);
  codes.push_back(106);  // outside the table: stored form only
  for (std::uint32_t code : codes)
    for (std::int64_t raw = 0; raw < 16; ++raw) {
      const Hotkey hotkey{code, HotkeyModifiers{raw}};
      EXPECT_EQ(Hotkey::parsing(hotkey.description()), hotkey) << hotkey.description();
      // The shown text of an unnamed code, such as Key 106, isn't required to parse back.
      if (HotkeyKey::forCode(code)) {
        EXPECT_EQ(Hotkey::parsing(hotkey.display()), hotkey) << hotkey.display();
      }
    }
}

TEST(Hotkey, JsonIsTheStoredText) {
  const Hotkey hotkey{21, ctrl | shift};
  EXPECT_EQ(hotkey.toJson(), Json("ctrl+shift+4"));
  // Reading takes the looser spellings too, though writing gives the stored one.
  EXPECT_EQ(Hotkey::fromJson(Json("⌃⇧4")), hotkey);
  std::string problem;
  EXPECT_EQ(Hotkey::fromJson(Json("nonsense"), &problem), std::nullopt);
  EXPECT_EQ(problem, "Not a shortcut: nonsense");
  // A number is refused even though 21 is a valid key code, because the JSON value must be text.
  EXPECT_EQ(Hotkey::fromJson(Json(21)), std::nullopt);
  // A failed read must leave the target as it was, so a present shortcut survives an unusable
  // stored value.
  Hotkey target{1, cmd};
  EXPECT_FALSE(json::read(Json(""), target));
  EXPECT_EQ(target, (Hotkey{1, cmd}));
}

TEST(HotkeyModifiers, EventAndCarbonFlags) {
  // Of these bits, 0x20000 is Shift (4), 0x80000 Alt (2) and 0x100000 Super (8), together 14. The
  // low sixteen bits, 0x10000 and 0x800000 must be dropped.
  auto m = HotkeyModifiers::fromEventFlags(0x1A0000 | 0xFFFF | 0x10000 | 0x800000);
  EXPECT_EQ(m.rawValue, 14);
  // Carbon uses other bits for the same set: 0x100 for Super, 0x200 for Shift and 0x800 for Alt
  // add up to 0xB00.
  EXPECT_EQ(m.carbonFlags(), 0xB00u);
  EXPECT_EQ(m.symbols(), "Alt+Shift+Super");
  EXPECT_EQ(HotkeyModifiers::fromEventFlags(0x40000).carbonFlags(), 0x1000u);
  EXPECT_EQ(HotkeyModifiers{}.symbols(), "");
  EXPECT_EQ((ctrl | opt | shift | cmd).symbols(), "Ctrl+Alt+Shift+Super");
  // A modifier set alone is stored as its raw number, unlike a whole hotkey, which is stored as
  // text.
  EXPECT_EQ(m.toJson(), Json(14));
  EXPECT_EQ(HotkeyModifiers::fromJson(Json(5)), ctrl | shift);
}

TEST(HotkeyAction, RawValuesTitlesAndDefaults) {
  struct Row { HotkeyAction action; const char* raw; const char* title; const char* stored; };
  // The rows stand in the enum's case order. The loop below pairs them by position, and the same
  // order decides how duplicates are listed by the rules.
  const Row rows[] = {
      {HotkeyAction::captureArea, "captureArea", "Capture Area", "ctrl+shift+4"},
      {HotkeyAction::captureWindow, "captureWindow", "Capture Window", "ctrl+shift+5"},
      {HotkeyAction::captureFullScreen, "captureFullScreen", "Capture Full Screen", "ctrl+shift+3"},
      {HotkeyAction::recordScreen, "recordScreen", "Record Screen / Stop Recording", "ctrl+shift+6"},
      {HotkeyAction::captureSameArea, "captureSameArea", "Capture Same Area Again", "ctrl+shift+2"},
      {HotkeyAction::showHistory, "showHistory", "Show History", "shift+cmd+h"},
      {HotkeyAction::captureElement, "captureElement", "Capture Element", "shift+cmd+e"},
      {HotkeyAction::captureScrolling, "captureScrolling", "Scrolling Capture", "shift+cmd+s"},
      {HotkeyAction::captureText, "captureText", "Capture Text", "shift+cmd+o"},
      {HotkeyAction::captureBar, "captureBar", "Show Capture Bar", "ctrl+shift+1"},
      {HotkeyAction::pixelRuler, "pixelRuler", "Pixel Ruler", "shift+cmd+m"},
      {HotkeyAction::pickColor, "pickColor", "Pick a Color", "shift+cmd+c"},
      {HotkeyAction::explainError, "explainError", "Explain This Error", "shift+cmd+x"},
      {HotkeyAction::sendToAgent, "sendToAgent", "Capture and Send to Agent", "shift+cmd+a"},
  };
  auto all = allCases<HotkeyAction>();
  ASSERT_EQ(all.size(), std::size(rows));
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i], rows[i].action);
    EXPECT_EQ(toString(rows[i].action), rows[i].raw);
    EXPECT_EQ(title(rows[i].action), rows[i].title);
    // The stored text also selects the raw value expected next: 5 is Ctrl plus Shift, 12 is Shift
    // plus Super.
    EXPECT_EQ(defaultHotkey(rows[i].action).description(), rows[i].stored);
    // Digits with Ctrl+Shift, letters with Super+Shift.
    EXPECT_EQ(defaultHotkey(rows[i].action).modifiers.rawValue,
              std::string_view(rows[i].stored).starts_with("ctrl+") ? 5 : 12);
  }
  HotkeyAction parsed{};
  EXPECT_TRUE(fromString("captureArea", parsed));
  EXPECT_FALSE(fromString("CaptureArea", parsed));
  EXPECT_FALSE(fromString("", parsed));

  auto replacements = hotkeyActionSystemReplacements();
  auto defaults = hotkeyActionDefaults();
  // Brackets on a map insert a default hotkey for a missing action, so the size is checked before
  // the lookups below.
  EXPECT_EQ(replacements.size(), 14u);
  // The keys GNOME and Plasma bind to their own screenshots.
  EXPECT_EQ(replacements[HotkeyAction::captureArea].display(), "Print");
  EXPECT_EQ(replacements[HotkeyAction::captureFullScreen].display(), "Shift+Print");
  EXPECT_EQ(replacements[HotkeyAction::captureWindow].display(), "Alt+Print");
  EXPECT_EQ(replacements[HotkeyAction::recordScreen], defaults[HotkeyAction::recordScreen]);
  // Print needs no modifier, as F1 to F12 don't.
  for (const auto& [action, hotkey] : replacements)
    EXPECT_TRUE(HotkeyRules::issues(hotkey, action, replacements).empty()) << toString(action);
  EXPECT_EQ(HotkeyKey::named("print")->keysymName(), "Print");
  // An action without a system equivalent must keep its default, so the replacements are a full
  // set and not a list of differences.
  for (HotkeyAction action : all)
    if (!systemEquivalent(action)) {
      EXPECT_EQ(replacements[action], defaults[action]) << toString(action);
    }
}

TEST(HotkeyRules, IssuesInOrder) {
  const auto defaults = hotkeyActionDefaults();
  using Issues = std::vector<HotkeyIssue>;
  // The action is the one that would receive the shortcut, so its own entry isn't a duplicate:
  // shift+cmd+h is reported for text capture but fine for history.
  struct Case { const char* shortcut; HotkeyAction action; Issues expected; };
  // The exact combination counts: Ctrl+Q belongs to Quit, yet Super+Q is free. Shift alone isn't
  // enough of a modifier, so shift+a still needs one, whereas F5 and Print pass with or without
  // Shift.
  const Case cases[] = {
      {"shift+cmd+4", HotkeyAction::captureArea, {HotkeyIssue::systemScreenshot("Save picture of selected area")}},
      {"cmd+space", HotkeyAction::pickColor, {HotkeyIssue::system("switching input sources")}},
      {"ctrl+q", HotkeyAction::captureArea, {HotkeyIssue::system("Quit")}},
      {"cmd+l", HotkeyAction::captureArea, {HotkeyIssue::system("locking the screen")}},
      {"cmd+q", HotkeyAction::captureArea, {}},
      {"ctrl+option+right", HotkeyAction::captureArea, {HotkeyIssue::system("switching workspaces")}},
      {"shift+q", HotkeyAction::captureArea, {HotkeyIssue::needsModifier()}},
      {"shift+a", HotkeyAction::captureArea, {HotkeyIssue::needsModifier()}},
      {"code106", HotkeyAction::captureArea, {HotkeyIssue::needsModifier()}},
      {"shift+code106", HotkeyAction::captureArea, {HotkeyIssue::needsModifier()}},
      {"print", HotkeyAction::captureArea, {}},
      {"shift+print", HotkeyAction::captureArea, {}},
      {"f5", HotkeyAction::captureArea, {}},
      {"shift+f5", HotkeyAction::captureArea, {}},
      {"shift+4", HotkeyAction::captureText, {HotkeyIssue::needsModifier()}},
      {"shift+cmd+h", HotkeyAction::captureText, {HotkeyIssue::duplicate(HotkeyAction::showHistory)}},
      {"shift+cmd+h", HotkeyAction::showHistory, {}},
  };
  for (const auto& c : cases) {
    auto hotkey = Hotkey::parsing(c.shortcut);
    ASSERT_TRUE(hotkey) << c.shortcut;
    EXPECT_EQ(HotkeyRules::issues(*hotkey, c.action, defaults), c.expected) << c.shortcut;
  }

  // Several owners are each reported, in case order, after the general rules.
  auto shared = defaults;
  // Color picking is assigned first but comes later in case order, so window capture is still
  // reported ahead of it.
  shared[HotkeyAction::pickColor] = Hotkey{0, shift};
  shared[HotkeyAction::captureWindow] = Hotkey{0, shift};
  EXPECT_EQ(HotkeyRules::issues(Hotkey{0, shift}, HotkeyAction::captureArea, shared),
            (Issues{HotkeyIssue::needsModifier(), HotkeyIssue::duplicate(HotkeyAction::captureWindow),
                    HotkeyIssue::duplicate(HotkeyAction::pickColor)}));
}

TEST(HotkeyRules, MessagesAndConflicts) {
  EXPECT_EQ(HotkeyIssue::system("locking the screen").message(),
            "The desktop or the program in front uses this for locking the screen. Pick another shortcut.");
  EXPECT_TRUE(HotkeyIssue::system("locking the screen").blocksSaving());
  EXPECT_EQ(HotkeyIssue::duplicate(HotkeyAction::showHistory).message(), "Already used for Show History.");
  // A clash with a screenshot tool is a warning that can still be saved, whereas a desktop
  // shortcut blocks saving.
  EXPECT_FALSE(HotkeyIssue::systemScreenshot("x").blocksSaving());
  EXPECT_EQ(HotkeyIssue::systemScreenshot("Save picture of screen").message(),
            "Screenshot tools may use this for Save picture of screen. Turn theirs off first, or pick another shortcut.");
  EXPECT_EQ(HotkeyIssue::needsModifier().message(), "Add Super, Ctrl or Alt so typing doesn't trigger it.");
  // Equality covers the kind of issue as well as its text.
  EXPECT_NE(HotkeyIssue::system("a"), HotkeyIssue::systemScreenshot("a"));

  // Conflicts weigh the entries of one map against each other and list just the actions with
  // issues, so a set without clashes gives an empty map.
  EXPECT_TRUE(HotkeyRules::conflicts(hotkeyActionDefaults()).empty());
  using Issues = std::vector<HotkeyIssue>;
  // The desktop's own screenshot keys: their clash with its bindings is
  // read from the desktop, never guessed here.
  EXPECT_EQ(HotkeyRules::conflicts(hotkeyActionSystemReplacements()), (std::map<HotkeyAction, Issues>{}));
  auto clash = hotkeyActionDefaults();
  // Both actions now hold Shift+Super+H. The clash is reported from both sides, each naming the
  // other, hence two entries.
  clash[HotkeyAction::captureText] = clash[HotkeyAction::showHistory];
  EXPECT_EQ(HotkeyRules::conflicts(clash),
            (std::map<HotkeyAction, Issues>{
                {HotkeyAction::showHistory, {HotkeyIssue::duplicate(HotkeyAction::captureText)}},
                {HotkeyAction::captureText, {HotkeyIssue::duplicate(HotkeyAction::showHistory)}},
            }));
  // These sizes pin the two lists, so adding or removing an entry means changing the numbers here.
  EXPECT_EQ(HotkeyRules::systemScreenshotShortcuts().size(), 5u);
  EXPECT_EQ(HotkeyRules::otherSystemShortcuts().size(), 27u);
}

}  // namespace
}  // namespace pictrove
