// Every text the catalogues hand to a window or an agent names this
// computer's things: no Mac, no iCloud, no menu bar, no points.
#include <gtest/gtest.h>

#include <functional>

#include "Core/AI/AIFeature.h"
#include "Core/AI/AIProviderID.h"
#include "Core/AI/ProviderAvailability.h"
#include "Core/Actions/ActionCatalog.h"
#include "Core/Actions/ActionGroup.h"
#include "Core/Actions/ActionHotkeyIssue.h"
#include "Core/Actions/ActionHotkeyRules.h"
#include "Core/Actions/ActionRequirement.h"
#include "Core/Actions/ActionSurface.h"
#include "Core/Agents/AgentAction.h"
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentRefusal.h"
#include "Core/Agents/AgentSettings.h"
#include "Core/Agents/AgentToolCatalog.h"
#include "Core/Annotation/EditorShortcut.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Capture/MenuBarCleanup.h"
#include "Core/Capture/PermissionGuide.h"
#include "Core/Hotkeys/AppShortcutClash.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Hotkeys/HotkeyIssue.h"
#include "Core/Hotkeys/HotkeyRules.h"
#include "Core/Hotkeys/ShortcutSheet.h"
#include "Core/Measure/MeasureUnit.h"
#include "Core/Recording/CameraPermission.h"
#include "Core/SendToAgent/AgentDestination.h"
#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Settings/CapturePreferences.h"
#include "Core/SendToAgent/AgentDestinationKind.h"
#include "tests/Support/MacWords.h"

namespace pictrove {
namespace {

// Texts that may hold a listed word because it is a name. None does today:
// the tool whose settings are imported ("CleanShot X") and the colour
// formats' code names hold none of the words.
const std::vector<std::string_view> allowedNames{};

// Gathers findings instead of asserting on each text, so one failing run lists the offending texts
// together with where they came from. The test feeds it through add, addCases and addJson, then
// reads problems and count at the end.
class Texts {
 public:
  void add(const std::string& where, std::string_view text) {
    // A text with two listed words gives two lines in problems_, each quoting the whole text; a
    // text with none adds nothing. A name put in allowedNames is passed along for every catalogue
    // at once, not for a single text.
    for (const std::string& word : MacWords::found(text, allowedNames))
      problems_ += where + ": \"" + word + "\" in \"" + std::string(text) + "\"\n";
    // Counts texts, not words found. An empty text counts too, as for a requirement without an
    // unmet reason.
    ++count_;
  }
  // E can't be deduced from the arguments, so callers name it; title is a callable that turns one
  // value into text. A string it returns lives until add has returned, and add copies what it
  // keeps.
  template <class E, class Title>
  void addCases(const std::string& where, Title title) {
    for (E value : allCases<E>()) add(where + "." + std::string(toString(value)), title(value));
  }
  // Every string a JSON value holds, keys aside.
  void addJson(const std::string& where, const nlohmann::json& value) {
    // Strings end the recursion; numbers, booleans and null are neither strings nor structured and
    // are passed over. For an array, items() gives the index as key, so the second member of a
    // list is reported under a path ending in /1.
    if (value.is_string()) add(where, value.get<std::string>());
    if (value.is_structured())
      for (const auto& [key, member] : value.items()) addJson(where + "/" + key, member);
  }

  const std::string& problems() const { return problems_; }
  std::size_t count() const { return count_; }

 private:
  std::string problems_;
  std::size_t count_ = 0;
};

// Walks the catalogues in turn and hands their texts to one Texts. Nothing is asserted until the
// end, so a new catalogue is covered once its texts are passed to add here.
TEST(CatalogueWords, NoCatalogueTextNamesAMac) {
  Texts texts;

  for (const AppAction& action : ActionCatalog::all()) {
    texts.add("action " + action.id.rawValue, action.title);
    for (const std::string& keyword : action.keywords) texts.add("keyword of " + action.id.rawValue, keyword);
  }
  texts.addCases<ActionRequirement>("requirement",
                                    [](ActionRequirement r) { return std::string(unmetReason(r).value_or("")); });
  // The notch's surface is shown nowhere: no display here has one.
  for (ActionSurface surface : allCases<ActionSurface>())
    if (surface != ActionSurface::notchTray) texts.add("surface", title(surface));
  // title is called with many enum types in this test, so its bare name couldn't be deduced as a
  // template argument; the lambda picks the overload.
  texts.addCases<ActionGroup>("group", [](ActionGroup g) { return std::string(title(g)); });
  texts.add("palette key", ActionHotkeyIssue::paletteKey().message());

  texts.addCases<HotkeyAction>("hotkey", [](HotkeyAction a) { return std::string(title(a)); });
  // Pointers let the loop visit both tables without copying them. Each name then goes through both
  // kinds of issue, whichever table it stands in, so both sentences are tried with every name.
  for (const auto* table : {&HotkeyRules::systemScreenshotShortcuts(), &HotkeyRules::otherSystemShortcuts()})
    for (const auto& [hotkey, name] : *table) {
      texts.add("shortcut issue", HotkeyIssue::system(name).message());
      texts.add("shortcut issue", HotkeyIssue::systemScreenshot(name).message());
    }
  texts.add("shortcut issue", HotkeyIssue::needsModifier().message());
  // Keeps each default's key but swaps its modifiers for Control+Shift, to look for clashes the
  // defaults themselves need not raise. A combination without a warning adds no text.
  for (const auto& [action, hotkey] : hotkeyActionDefaults())
    if (auto warning = AppShortcutClash::warning(Hotkey{hotkey.keyCode, HotkeyModifiers::control() | HotkeyModifiers::shift()}))
      texts.add("shortcut warning", *warning);

  // The sheet wants a plain hotkey for each action, so actions without a default are left out
  // before the optional is read.
  std::map<ActionID, Hotkey> actionDefaults;
  for (const AppAction& action : ActionCatalog::all())
    if (action.defaultHotkey) actionDefaults.emplace(action.id, *action.defaultHotkey);
  for (const auto& section : ShortcutSheet::make(hotkeyActionDefaults(), actionDefaults, std::nullopt, true).sections) {
    texts.add("sheet", section.title);
    for (const auto& row : section.rows) {
      texts.add("sheet row", row.title);
      texts.add("sheet keys of " + row.title, row.keys);
    }
  }
  texts.addCases<EditorShortcut>("editor shortcut", [](EditorShortcut s) { return std::string(title(s)); });

  // Four access states, each with and without first run, give eight guides. The states are written
  // out here, not taken from allCases, so a new one must be added to this list by hand.
  for (ScreenRecordingAccess access : {ScreenRecordingAccess::granted, ScreenRecordingAccess::notAsked,
                                       ScreenRecordingAccess::denied, ScreenRecordingAccess::grantedNeedsRelaunch})
    for (bool firstRun : {true, false}) {
      PermissionGuide guide = PermissionGuide::guide(access, firstRun);
      texts.add("permission guide", guide.title);
      texts.add("permission guide", guide.message);
      for (const std::string& step : guide.steps) texts.add("permission step", step);
    }
  for (CameraAuthorization authorization : {CameraAuthorization::notDetermined, CameraAuthorization::authorized,
                                            CameraAuthorization::denied, CameraAuthorization::restricted}) {
    texts.add("camera", CameraPermission::status(authorization).text);
    // A state may call for no step, so the message is added only when there is one; the status
    // text above is added for each state.
    if (auto step = CameraPermission::whenRecordingStarts(true, authorization)) texts.add("camera", step->message);
  }
  texts.add("provider", ProviderAvailability::needsDownload().message());
  texts.add("provider", ProviderAvailability::unavailable(ProviderUnavailableReason::notSupportedOnThisMac()).message());
  texts.addCases<AIFeature>("AI feature", [](AIFeature f) { return std::string(title(f)); });
  texts.addCases<AIProviderID>("AI provider", [](AIProviderID p) { return std::string(title(p)); });
  texts.addCases<MenuBarCleanup>("clean capture", [](MenuBarCleanup c) { return std::string(title(c)); });
  texts.addCases<MeasureUnit>("measure unit", [](MeasureUnit u) { return std::string(title(u)); });
  // Zero is the size worth trying: "Zero KB" counts as a Mac text in the test below, while "0
  // bytes" doesn't.
  texts.add("bytes", ByteCountText::file(0));
  for (CaptureKind kind : {CaptureKind::screenshot, CaptureKind::recording})
    for (AfterCaptureAction action : allCases<AfterCaptureAction>()) {
      CapturePreferences p;
      // Both fields get the same action, so the example shows the action under test whichever
      // field it reads for this kind.
      p.afterScreenshot = p.afterRecording = action;
      texts.add("after capture", AfterCaptureRouting::example(kind, p, "Screenshots"));
    }

  texts.add("MCP instructions", AgentToolCatalog::instructions);
  for (const AgentTool& tool : AgentToolCatalog::tools()) {
    texts.add("tool " + tool.name, tool.title);
    texts.add("tool " + tool.name, tool.description);
    // Strings nested in the schema are checked too; its keys serve just as the path in a report.
    texts.addJson("schema of " + tool.name, tool.inputSchema());
  }
  texts.add("CLI help", AgentCommandLine::help());
  for (const auto& command : AgentCommandLine::commands()) texts.add("CLI help", AgentCommandLine::help(command));
  texts.add("area", AgentAction::areaText(Rect(10, 21, 300, 200)));
  texts.addCases<AgentRefusal::Kind>("refusal", [](AgentRefusal::Kind k) { return AgentRefusal::sentence(k); });
  // Default settings are used as they come. A channel they don't refuse adds no text.
  AgentSettings off;
  for (AgentChannel channel : allCases<AgentChannel>())
    if (auto refusal = off.refusal(channel)) texts.add("refusal", *refusal);
  if (auto refusal = off.clipRefusal(600)) texts.add("refusal", *refusal);

  texts.add("destination prompt", AgentDestination::defaultPrompt);
  texts.add("destination command", AgentDestination::exampleCommand);
  for (const AgentDestination& preset : AgentDestination::presets()) {
    texts.add("destination", preset.name);
    texts.add("destination prompt", preset.prompt);
  }
  texts.addCases<AgentDestinationKind>("destination kind", [](AgentDestinationKind k) { return std::string(title(k)); });

  // An empty problems string would also come from loops that visited nothing, so the count has to
  // prove that texts were read: 500 fails, 501 passes. Both checks are EXPECT, so a low count
  // doesn't hide the words found.
  EXPECT_GT(texts.count(), 500u);
  // Comparing with an empty string, rather than asking empty(), makes a failure print the whole
  // list.
  EXPECT_EQ(texts.problems(), "");
}

// The word list itself: it tells the unit from the verb, and a name from a place.
TEST(CatalogueWords, TheWordListFindsTheMacWordsAlone) {
  struct Case {
    const char* text;
    bool found;
  };
  // Some rows are near twins that mark the border: "Other Macs" is found and "Other Computers"
  // isn't, and "blur in points" is the unit while "the head points" is the verb. A change to the
  // word list should keep both sides.
  const Case cases[] = {
      {"Here is a screenshot from my Mac with its context.", true},
      {"Captures on Other Macs\u2026", true},
      {"Show in Finder", true},
      {"Sync with iCloud Now", true},
      {"Hide menu bar icons and the clock", true},
      {"Shadow blur in points; 0 for none.", true},
      {"Nudge the selection (Shift for 10 points)", true},
      {"%1 pt", true},
      {"Zero KB", true},
      {"Press \u2318K", true},
      {"Arrows: where the head points.", false},
      {"The link points at a file on this computer.", false},
      {"Captures on Other Computers\u2026", false},
      {"Open the command palette with Super+K", false},
      {"0 bytes", false},
      {"Width in logical pixels.", false},
  };
  // No allowed names are passed, so the rows test the bare list. A row asks whether any word was
  // found, not which one.
  for (const Case& c : cases) EXPECT_EQ(!MacWords::found(c.text).empty(), c.found) << c.text;
}

}  // namespace
}  // namespace pictrove
