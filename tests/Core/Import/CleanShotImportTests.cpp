/*
 * Checks how settings stored by another screenshot tool become a plan of changes to the present
 * preferences. Small readers turn loose values, such as key codes, action words, formats and name
 * templates, into typed ones or into nothing. The planner takes a dictionary of such settings and
 * yields changes with ids, notes for what couldn't be taken over, and the full imported record.
 * Applying the plan takes over just the ticked ids and settles shortcut clashes anew. Existing
 * folders, the home path and the state of the system shortcuts are handed in by the fixture.
 */
#include <gtest/gtest.h>

#include <set>

#include "Core/Actions/ActionCatalog.h"
#include "Core/Import/CleanShotImport.h"
#include "Core/Base/FilePath.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "tests/Core/Import/BinaryPropertyList.h"

namespace pictrove {
namespace {

using Dict = PropertyList::Dictionary;
using Array = PropertyList::Array;
using M = HotkeyModifiers;

const M shiftCommand = M::shift() | M::command();
const M controlAndShift = M::control() | M::shift();
const M controlOption = M::control() | M::option();

Hotkey namedHotkey(std::string_view name, M modifiers) { return Hotkey{HotkeyKey::named(name)->code, modifiers}; }

PropertyList::Data bytes(std::string_view text) { return PropertyList::Data(text.begin(), text.end()); }

// A shortcut as the other tool's key-code dictionary.
PropertyList codes(std::int64_t keyCode, std::int64_t modifierFlags) {
  // The cases mostly pass event bits here: 0x20000 is Shift, 0x40000 Ctrl, 0x80000 Alt and
  // 0x100000 Super, so 0x120000 is Shift+Super and 0x0C0000 is Ctrl+Alt.
  return Dict{{"keyCode", keyCode}, {"modifierFlags", modifierFlags}};
}

// The same shortcut as a keyed archive in binary form.
PropertyList::Data archived(std::uint8_t keyCode, std::uint32_t modifierFlags) {
  // Objects refer to one another by the index that add returns, so the parts are added before the
  // dictionary or array that lists them.
  BinaryList list;
  std::uint8_t null = list.ascii("$null");
  std::uint8_t codeKey = list.ascii("keyCode"), code = list.integer(keyCode);
  std::uint8_t flagsKey = list.ascii("modifierFlags");
  // The one-byte integer helper is too small for these flags, so they are written as a four-byte
  // integer, high byte first: 0x120000 becomes 00 12 00 00.
  std::uint8_t flags = list.add({0x12, static_cast<std::uint8_t>(modifierFlags >> 24),
                                 static_cast<std::uint8_t>(modifierFlags >> 16),
                                 static_cast<std::uint8_t>(modifierFlags >> 8), static_cast<std::uint8_t>(modifierFlags)});
  std::uint8_t classKey = list.ascii("$class"), classRef = list.add({0x80, 0x03});
  // Keys and values are paired by their position in the two lists, so both must keep the same
  // order.
  std::uint8_t shortcut = list.dict({codeKey, flagsKey, classKey}, {code, flags, classRef});
  std::uint8_t nameKey = list.ascii("$classname"), name = list.ascii("Shortcut");
  std::uint8_t classInfo = list.dict({nameKey}, {name});
  // Position 0 holds the null marker, so the shortcut sits at 1.
  std::uint8_t objects = list.array({null, shortcut, classInfo});
  std::uint8_t objectsKey = list.ascii("$objects"), archiverKey = list.ascii("$archiver");
  std::uint8_t archiver = list.ascii("NSKeyedArchiver");
  std::uint8_t top = list.dict({archiverKey, objectsKey}, {archiver, objects});
  // The root is the dictionary with the object list, and build needs its index to write it into
  // the trailer.
  return list.build(top);
}

TEST(CleanShotImport, ReadsShortcutsInEveryForm) {
  const Hotkey shiftCommand4 = namedHotkey("4", shiftCommand);
  // The integer 1179648 is 0x120000, the flags for Shift+Super.
  const std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
      R"(<key>keyCode</key><integer>21</integer><key>modifierFlags</key><integer>1179648</integer></dict></plist>)";
  // A well-formed archive whose object list holds just the null marker, so it offers nothing to
  // read a shortcut from.
  BinaryList noShortcut;
  std::uint8_t objectsKey = noShortcut.ascii("$objects");
  std::uint8_t nothing = noShortcut.array({noShortcut.ascii("$null")});
  // The root dictionary is built as an argument, so it joins the objects before build lays them
  // out.
  PropertyList::Data emptyArchive = noShortcut.build(noShortcut.dict({objectsKey}, {nothing}));

  struct Case {
    const char* what;
    std::optional<PropertyList> value;
    std::optional<Hotkey> expected;
  };
  // A complete Carbon pair is preferred, but half of one is ignored, so code 0 with 0x100 gives
  // Super+A. The flags may be in either style: 0x100 and 0x120000 both work under modifierFlags. A
  // value that isn't a number is passed over for the next spelling of the key, and 21.9 is cut to
  // 21. Missing flags give nothing, while flags of 0 are enough for F5 but not for a letter.
  const Case cases[] = {
      {"event flags", codes(21, 0x120000), shiftCommand4},
      {"carbon pair", Dict{{"carbonKeyCode", 21}, {"carbonModifiers", 768}}, shiftCommand4},
      {"carbon pair wins", Dict{{"carbonKeyCode", 21}, {"carbonModifiers", 0x1000}, {"keyCode", 0}, {"modifierFlags", 0x100000}},
       namedHotkey("4", M::control())},
      {"half a carbon pair", Dict{{"carbonKeyCode", 21}, {"keyCode", 0}, {"modifierFlags", 0x100}}, namedHotkey("a", M::command())},
      {"other key names", Dict{{"KeyCode", 21}, {"modifiers", 0x1800}}, namedHotkey("4", controlOption)},
      {"first number counts", Dict{{"keyCode", "x"}, {"KeyCode", 21}, {"ModifierFlags", 0x100}},
       namedHotkey("4", M::command())},
      {"real numbers", Dict{{"keyCode", 21.9}, {"modifierFlags", 1179648.0}}, shiftCommand4},
      {"other event bits ignored", codes(21, 0x120000 | 0x800000 | 0xFF), shiftCommand4},
      {"bare function key", codes(96, 0), namedHotkey("f5", M::none())},
      {"bare letter", codes(0, 0), std::nullopt},
      {"no modifier key", Dict{{"keyCode", 21}}, std::nullopt},
      {"key code too large", codes(4294967296, 0x100), std::nullopt},
      {"negative key code", codes(-1, 0x100), std::nullopt},
      {"code not in the table", codes(10, 0x100), std::nullopt},
      {"JSON text", PropertyList(R"({"keyCode":21,"modifierFlags":1179648})"), shiftCommand4},
      {"JSON text, bad", PropertyList(R"({"keyCode":)"), std::nullopt},
      {"stored text form", PropertyList("shift+cmd+4"), std::nullopt},
      {"XML data", PropertyList(bytes(xml)), shiftCommand4},
      {"keyed archive", PropertyList(archived(21, 0x120000)), shiftCommand4},
      {"archive without a shortcut", PropertyList(emptyArchive), std::nullopt},
      {"archive holding JSON text", PropertyList(Dict{{"$objects", Array{"$null", R"({"keyCode":96,"modifierFlags":0})"}}}),
       std::nullopt},  // a dictionary value, not data: read as a plain dictionary
      {"data that is no list", PropertyList(bytes("not a plist")), std::nullopt},
      {"number", PropertyList(21), std::nullopt},
      {"array", PropertyList(Array{codes(21, 0x120000)}), std::nullopt},
      {"absent", std::nullopt, std::nullopt},
  };
  // The large code has to be refused before it is narrowed: 4294967296 cut to 32 bits would be 0
  // and turn into the letter a.
  for (const auto& c : cases) {
    // An absent setting is handed over as a null pointer, which must give no shortcut.
    EXPECT_EQ(CleanShotImport::shortcut(c.value ? &*c.value : nullptr), c.expected) << c.what;
  }

  // Data inside data is read again, but never without end.
  auto wrapped = [](int levels) {
    PropertyList::Data inner = archived(21, 0x120000);
    // Each round makes the bytes so far the sole object of a new list. That adds 46 bytes: 8 of
    // header, 4 of marker and length, 2 of offset and 32 of trailer. Forty rounds add 1840, well
    // within the two-byte lengths the builder writes.
    for (int i = 0; i < levels; ++i) {
      BinaryList list;
      inner = list.build(list.data(inner));
    }
    return PropertyList(inner);
  };
  // Three levels must be read and forty refused; the exact limit between them is left open.
  PropertyList shallow = wrapped(3), deep = wrapped(40);
  EXPECT_EQ(CleanShotImport::shortcut(&shallow), shiftCommand4);
  EXPECT_EQ(CleanShotImport::shortcut(&deep), std::nullopt);
}

TEST(CleanShotImport, ReadersOfKeysFormatsActionsAndTemplates) {
  struct KeyCase {
    const char* key;
    std::optional<HotkeyAction> action;
  };
  // Names are matched by the words in them, and the more specific meaning wins: previousArea is
  // the same area again, and a fullscreen window counts as full screen. GIF recording and text
  // capture find no match here, although text capture exists as an action.
  const KeyCase keys[] = {
      {"KeyboardShortcuts_captureArea", HotkeyAction::captureArea},
      {"previousAreaShortcut", HotkeyAction::captureSameArea},
      {"KeyboardShortcuts_repeatLast", HotkeyAction::captureSameArea},
      {"openHistoryShortcut", HotkeyAction::showHistory},
      {"recordScreenShortcut", HotkeyAction::recordScreen},
      {"recordGIFShortcut", std::nullopt},
      {"videoCapture", HotkeyAction::recordScreen},
      {"allInOneShortcut", std::nullopt},
      {"captureTextShortcut", std::nullopt},
      {"scrollingCaptureShortcut", std::nullopt},
      {"captureFullscreenWindow", HotkeyAction::captureFullScreen},
      {"captureWindowShortcut", HotkeyAction::captureWindow},
      {"selectionShortcut", HotkeyAction::captureArea},
      {"pinShortcut", std::nullopt},
  };
  for (const auto& c : keys) EXPECT_EQ(CleanShotImport::hotkeyAction(c.key), c.action) << c.key;

  struct ActionCase {
    PropertyList value;
    std::optional<AfterCaptureAction> action;
  };
  // Copy and save together make the joint action, while a popup beats copy. In a list, entries
  // that aren't text are skipped, so the 7 changes nothing. In a dictionary the keys are the
  // words, and a word counts when its value is the boolean true: copy set to 1 is ignored, which
  // leaves save.
  const ActionCase actions[] = {
      {"Copy to clipboard and save", AfterCaptureAction::copyAndSave},
      {"Open annotate tool", AfterCaptureAction::openEditor},
      {"Show Quick Access Overlay", AfterCaptureAction::quickAccess},
      {"popup and copy", AfterCaptureAction::quickAccess},
      {Array{"Clipboard", 7, "Save"}, AfterCaptureAction::copyAndSave},
      {Dict{{"copy", true}, {"save", true}, {"editor", false}}, AfterCaptureAction::copyAndSave},
      {Dict{{"save", true}, {"copy", 1}}, AfterCaptureAction::save},
      {"SAVE", AfterCaptureAction::save},
      {"upload", std::nullopt},
      {"", std::nullopt},
      {Array{}, std::nullopt},
      {true, std::nullopt},
  };
  for (const auto& c : actions) EXPECT_EQ(CleanShotImport::afterCaptureAction(c.value), c.action);

  struct FormatCase {
    const char* text;
    std::optional<ImageFormat> format;
  };
  // Letter case is ignored and a type name such as public.jpeg will do. Where both PNG and JPEG
  // are named, PNG wins.
  const FormatCase formats[] = {{"public.jpeg", ImageFormat::jpeg}, {"PNG", ImageFormat::png},
                                {"jpg", ImageFormat::jpeg},         {"HEIF", ImageFormat::heic},
                                {"png-or-jpeg", ImageFormat::png},  {"webp", std::nullopt}};
  for (const auto& c : formats) EXPECT_EQ(CleanShotImport::imageFormat(c.text), c.format) << c.text;

  struct TemplateCase {
    const char* text;
    bool known;
  };
  // Braces must pair up around a known token in exact case, so {Date} and {date}} fail. A percent
  // sign fails even beside a known token, while plain text without tokens passes.
  const TemplateCase templates[] = {
      {"Shot", true},           {"{date}", true},          {"  {kind} {date} at {time}", true},
      {"%Y-%m-%d", false},      {"{date} 100%", false},    {"{date", false},
      {"date}", false},         {"{Date}", false},         {"{a{date}", false},
      {"{yyyy}-{MM}-{dd} {HH}.{mm}.{ss}", true},           {"{date}}", false},
  };
  for (const auto& c : templates) EXPECT_EQ(CleanShotImport::usesOnlyKnownTokens(c.text), c.known) << c.text;
}

// The cases fill this by position, so the order of the fields matters: stored settings first, then
// the present preferences.
struct Fixture {
  Dict values;
  CapturePreferences current{};
  // The folders that exist as far as the plan can tell. Paths are standardized before the lookup,
  // so /home/me/Pictures/./Shots/ is found too.
  std::set<std::string> folders{"/home/me/Pictures/Shots", "/srv/shared"};
  bool systemOff = false;

  CleanShotImport::Plan run() const {
    // When the preferences hold no save folder, the first folder of the final list stands as the
    // present one and is shown as ~/Pictures/Screenshots.
    return CleanShotImport::plan(
        values, current, [this](const std::string& p) { return folders.contains(FilePath::standardized(p)); }, systemOff, "/home/me",
        {"/home/me/Pictures/Screenshots", "/home/me/Videos/Screencasts"});
  }
};

using Changes = std::vector<CleanShotImport::Change>;
using Notes = std::vector<std::string>;

TEST(CleanShotImport, PlansEveryKindOfRow) {
  // A change needs a difference. Sound is off by default, so importing off would give no row
  // unless it is switched on first.
  CapturePreferences sound;
  sound.playSound = true;
  CapturePreferences shots;
  shots.saveFolderPath = "/home/me/Pictures/Shots";
  struct Case {
    const char* what;
    Dict values;
    CapturePreferences current;
    Changes changes;
    Notes notes;
  };
  // For folder, format and sound, the first known key present decides even if it is unusable: with
  // exportPath set to 5, savePath isn't tried. The after-capture keys go on past a value that is
  // already set: A says Quick Access, the present choice, so B wins with save and C has no effect.
  // An unmatched format leaves a note, but a wrong type or a blank file name passes silently.
  const Case cases[] = {
      {"nothing", {}, {}, {}, {}},
      {"save folder under home", {{"exportPath", "~/Pictures/Shots"}}, {},
       {{"saveFolder", "Save to", "~/Pictures/Screenshots", "~/Pictures/Shots"}}, {}},
      {"save folder elsewhere", {{"saveLocation", "/srv/shared"}}, shots,
       {{"saveFolder", "Save to", "~/Pictures/Shots", "/srv/shared"}}, {}},
      {"save folder unchanged", {{"savePath", "/home/me/Pictures/./Shots/"}}, shots, {}, {}},
      {"first save key decides", {{"exportPath", 5}, {"savePath", "/srv/shared"}}, {}, {}, {}},
      {"save folder gone", {{"savePath", "/gone"}}, {}, {}, {"CleanShot's save folder no longer exists, so yours stays."}},
      {"format", {{"screenshotFormat", "public.jpeg"}}, {}, {{"imageFormat", "Screenshot format", "PNG", "JPEG"}}, {}},
      {"format unmatched", {{"fileFormat", "webp"}}, {}, {}, {"CleanShot's screenshot format has no match, so yours stays."}},
      {"format unchanged", {{"imageFormat", "png"}}, {}, {}, {}},
      {"first format key decides", {{"screenshotFormat", 3}, {"imageFormat", "jpeg"}}, {}, {}, {}},
      {"file name", {{"fileNameTemplate", "  {date}"}}, {}, {{"filenamePattern", "File name", "{kind} {date} at {time}", "  {date}"}}, {}},
      {"file name with codes", {{"filenameTemplate", "Shot %Y"}}, {}, {}, {"CleanShot's file name uses its own codes, so yours stays."}},
      {"blank file name", {{"fileNamePattern", " \t "}}, {}, {}, {}},
      {"after a screenshot", {{"afterCaptureAction", "Copy to clipboard and save"}}, {},
       {{"afterScreenshot", "After a screenshot", "Show Quick Access", "Copy and save"}}, {}},
      {"after a recording passes over the editor", {{"afterRecordingAction", "Open annotate tool"}}, {}, {}, {}},
      {"flags", {{"afterCaptureFlags", Dict{{"copy", true}, {"save", true}, {"upload", false}}}}, {},
       {{"afterScreenshot", "After a screenshot", "Show Quick Access", "Copy and save"}}, {}},
      {"first differing key wins",
       {{"afterCaptureA", "Show quick access"}, {"afterCaptureB", "save"}, {"afterCaptureC", "copy"}, {"afterVideoSaved", "copy"},
        {"afterUpload", "save"}},
       {},
       {{"afterScreenshot", "After a screenshot", "Show Quick Access", "Save to the folder"},
        {"afterRecording", "After a recording", "Show Quick Access", "Copy to the clipboard"}},
       {}},
      {"sound off", {{"captureSound", false}}, sound, {{"playSound", "Play a sound", "On", "Off"}}, {}},
      {"sound as text", {{"captureSound", "no"}}, sound, {}, {}},
      {"first sound key decides", {{"playSound", "x"}, {"captureSound", false}}, sound, {}, {}},
      {"recording switches",
       {{"highlightClicks", true}, {"videoCaptureCursor", false}, {"showKeystrokes", true}, {"hideDesktopIconsWhileRecording", true},
        {"captureCursor", true}, {"windowShadow", false}},
       {},
       {{"showCursorInScreenshots", "Include the pointer in screenshots", "Off", "On"},
        {"windowShadow", "Keep the window's shadow", "On", "Off"},
        {"recording.showCursor", "Show the pointer in recordings", "On", "Off"},
        {"recording.showClicks", "Show clicks in recordings", "Off", "On"},
        {"recording.showKeystrokes", "Show keyboard shortcuts in recordings", "Off", "On"},
        {"recording.hideDesktopIcons", "Hide desktop icons while recording", "Off", "On"}},
       {}},
  };
  for (const auto& c : cases) {
    Fixture f{c.values, c.current};
    auto plan = f.run();
    EXPECT_EQ(plan.changes, c.changes) << c.what;
    EXPECT_EQ(plan.notes, c.notes) << c.what;
    // Notes don't count: a missing save folder leaves a note, yet the plan is empty.
    EXPECT_EQ(plan.isEmpty(), c.changes.empty()) << c.what;
    // Accepting every change gives exactly the imported record.
    std::set<std::string> all;
    for (const auto& change : plan.changes) all.insert(change.id);
    EXPECT_EQ(plan.apply(all, c.current), plan.imported) << c.what;
    // Ticking nothing returns the record as it was, since no row here sets up a shortcut clash.
    EXPECT_EQ(plan.apply({}, c.current), c.current) << c.what;
  }

  Fixture stored{{{"exportPath", "~/Pictures/Shots"}}};
  // The change row shows the path with a tilde, but the record holds it in full.
  EXPECT_EQ(stored.run().imported.saveFolderPath, "/home/me/Pictures/Shots");
  // Only whole folder names are shortened to "~".
  Fixture sibling{{{"exportPath", "/home/meow"}}};
  // The folder has to exist, or the plan would hold a note instead of a change. Its path begins
  // with the characters of /home/me, and a bare prefix match would shorten it to ~ow.
  sibling.folders.insert("/home/meow");
  EXPECT_EQ(sibling.run().changes, (Changes{{"saveFolder", "Save to", "~/Pictures/Screenshots", "/home/meow"}}));
}

TEST(CleanShotImport, WeighsShortcutsAgainstTheRules) {
  struct Case {
    const char* what;
    Dict values;
    bool systemOff;
    Changes changes;
    Notes notes;
  };
  // Codes 18 and 19 are the digits 1 and 2. The keys ending in areaA and areaB both mean area
  // capture, and areaA sorts first, so Ctrl+Alt+2 is taken. A clash with another imported shortcut
  // is dropped silently, whereas one with a present shortcut, such as Ctrl+Shift+3, leaves a note
  // naming its owner. Importing what is already set gives neither change nor note.
  const Case cases[] = {
      {"first key in sorted order wins",
       {{"KeyboardShortcuts_areaB", codes(18, 0x0C0000)}, {"KeyboardShortcuts_areaA", codes(19, 0x0C0000)},
        {"KeyboardShortcuts_window", codes(19, 0x0C0000)}},
       false, {{"hotkey.captureArea", "Capture Area shortcut", "Ctrl+Shift+4", "Ctrl+Alt+2"}}, {}},
      {"no matching action",
       {{"KeyboardShortcuts_ocrShortcut", codes(31, 0x0C0000)}}, false, {},
       {"CleanShot's ocr shortcut (Ctrl+Alt+O) has no match in Pictrove."}},
      {"system screenshot shortcut still on", {{"captureAreaShortcut", codes(21, 0x120000)}}, false, {},
       {"Capture Area: Shift+Super+4 isn't imported. Screenshot tools may use this for Save picture of selected area. "
        "Turn theirs off first, or pick another shortcut."}},
      {"system screenshot shortcut off", {{"captureAreaShortcut", codes(21, 0x120000)}}, true,
       {{"hotkey.captureArea", "Capture Area shortcut", "Ctrl+Shift+4", "Shift+Super+4"}}, {}},
      {"already the present shortcut", {{"captureWindowShortcut", codes(23, 0x60000)}}, false, {}, {}},
      {"used by another action", {{"captureWindowShortcut", Dict{{"carbonKeyCode", 20}, {"carbonModifiers", 0x1200}}}},
       false, {}, {"Capture Window: Ctrl+Shift+3 isn't imported. Already used for Capture Full Screen."}},
      {"the desktop keeps it", {{"historyShortcut", codes(4, 0x100000)}}, false, {},
       {"Show History: Super+H isn't imported. The desktop or the program in front uses this for hiding the window. "
        "Pick another shortcut."}},
      {"case order, against what is already imported",
       {{"recordShortcut", codes(18, 0x0C0000)}, {"windowShortcut", codes(18, 0x0C0000)}, {"areaShortcut", codes(19, 0x0C0000)}},
       false,
       {{"hotkey.captureArea", "Capture Area shortcut", "Ctrl+Shift+4", "Ctrl+Alt+2"},
        {"hotkey.recordScreen", "Record Screen / Stop Recording shortcut", "Ctrl+Shift+6", "Ctrl+Alt+1"}},
       {}},
  };
  for (const auto& c : cases) {
    Fixture f{c.values};
    // When this is true the system's screenshot shortcuts count as turned off, and Shift+Super+4
    // is imported instead of ending as a note.
    f.systemOff = c.systemOff;
    auto plan = f.run();
    EXPECT_EQ(plan.changes, c.changes) << c.what;
    EXPECT_EQ(plan.notes, c.notes) << c.what;
  }
}

TEST(CleanShotImport, AppliesOnlyTheTickedIds) {
  Fixture f{{{"screenshotFormat", "jpeg"},
             {"captureSound", true},
             {"areaShortcut", codes(21, 0x120000)},
             {"windowShortcut", codes(21, 0x60000)}}};  // the shortcut the area change frees
  // Needed for the area shortcut, Shift+Super+4, to become a change at all. That in turn frees
  // Ctrl+Shift+4 for the window.
  f.systemOff = true;
  auto plan = f.run();
  ASSERT_EQ(plan.changes.size(), 4u);

  CapturePreferences start;
  // Ids that the plan doesn't know are ignored, even one with the hotkey prefix.
  auto some = plan.apply({"imageFormat", "hotkey.captureArea", "hotkey.nothing", "bogus"}, start);
  EXPECT_EQ(some.imageFormat, ImageFormat::jpeg);
  // The sound change is in the plan but wasn't ticked, so the old value stays.
  EXPECT_FALSE(some.playSound);
  EXPECT_EQ(some.hotkeys[HotkeyAction::captureArea], namedHotkey("4", shiftCommand));
  EXPECT_EQ(some.hotkeys[HotkeyAction::captureWindow], namedHotkey("5", controlAndShift));
  // Taking over Shift+Super+4, a screenshot shortcut of the system, also sets this flag; it stays
  // false below, where that change isn't accepted.
  EXPECT_TRUE(some.systemShortcutsReplaced);

  // The window change alone would give ⌃⇧4 to two actions: it stays out.
  auto windowOnly = plan.apply({"hotkey.captureWindow"}, start);
  EXPECT_EQ(windowOnly.hotkeys, start.hotkeys);
  EXPECT_FALSE(windowOnly.systemShortcutsReplaced);
  // Clashes are judged on the outcome of the whole selection: the area moves to Shift+Super+4, so
  // the window may have Ctrl+Shift+4.
  auto both = plan.apply({"hotkey.captureWindow", "hotkey.captureArea"}, start);
  EXPECT_EQ(both.hotkeys[HotkeyAction::captureWindow], namedHotkey("4", controlAndShift));

  // Applying nothing still drops action shortcuts that a global one uses.
  auto defaults = ActionCatalog::defaultHotkeys();
  // The first entry is dereferenced below, so an empty map has to end the test here.
  ASSERT_FALSE(defaults.empty());
  CapturePreferences clashing;
  // Color picking now holds a shortcut that a catalogue action has by default, so a global and an
  // action shortcut collide.
  clashing.hotkeys[HotkeyAction::pickColor] = defaults.begin()->second;
  auto applied = plan.apply({}, clashing);
  // The global side wins: the action loses its shortcut, while the global map comes through
  // unchanged.
  EXPECT_FALSE(applied.actions.hotkeys.contains(defaults.begin()->first));
  EXPECT_EQ(applied.hotkeys, clashing.hotkeys);
}

}  // namespace
}  // namespace pictrove
