/*
 * Reads another screenshot app's preferences and proposes matching settings, which the user can
 * accept one by one. Planning starts from a copy of the current settings; each step writes a
 * differing value into that copy and records a change with an id, or leaves a note when a value
 * cannot be used. Applying then copies just the accepted ids from the planned settings into the
 * settings it is given. The ids therefore link both halves and must stay the same in each. Helpers
 * recognise shortcuts, actions, formats and file name patterns in loosely structured values,
 * mostly by words found in lower-cased text.
 */
#include "Core/Import/CleanShotImport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Core/Base/FilePath.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Hotkeys/HotkeyKey.h"
#include "Core/Hotkeys/HotkeyRules.h"
#include "Core/Base/Saturating.h"
#include "Core/Base/SpacesAndTabs.h"
#include "Core/Base/Unicode.h"

namespace pictrove::CleanShotImport {
namespace {

// Data inside data inside data: a real shortcut never nests this deep.
constexpr int deepestShortcut = 16;

// Matches parts of words and respects case, so callers that want any case pass lower-cased text.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// The value of the first of `keys` present, even when it proves unusable.
const PropertyList* firstPresent(const PropertyList::Dictionary& values, const std::vector<std::string_view>& keys) {
  for (std::string_view key : keys)
    if (auto it = values.find(key); it != values.end()) return &it->second;
  return nullptr;
}

// The integer value of a number; reals lose their fraction.
std::optional<std::int64_t> number(const PropertyList& value) {
  if (const auto* i = value.as<std::int64_t>()) return *i;
  // Truncation goes toward zero: 21.9 gives 21 and -1.5 gives -1.
  if (const auto* d = value.as<double>()) return Saturating::toInt64(std::trunc(*d));
  return std::nullopt;
}

// The first of `keys` that holds a number; keys holding anything else are passed over.
std::optional<std::int64_t> firstNumber(const PropertyList::Dictionary& values,
                                        std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (auto it = values.find(key); it != values.end())
      if (auto n = number(it->second)) return n;
  return std::nullopt;
}

// Reverses HotkeyModifiers::carbonFlags; 768 is 0x300 and gives shift and command. Other bits are
// ignored.
HotkeyModifiers fromCarbonFlags(std::int64_t flags) {
  HotkeyModifiers out;
  if (flags & 0x100) out.insert(HotkeyModifiers::command());
  if (flags & 0x200) out.insert(HotkeyModifiers::shift());
  if (flags & 0x800) out.insert(HotkeyModifiers::option());
  if (flags & 0x1000) out.insert(HotkeyModifiers::control());
  return out;
}

// Accepts two layouts: a pair of carbon keys, or a key code with flags of either kind. A
// carbonKeyCode of 21 with carbonModifiers of 768 reads as shift+command+4.
std::optional<Hotkey> shortcutFromDictionary(const PropertyList::Dictionary& values) {
  std::optional<std::int64_t> code;
  HotkeyModifiers modifiers;
  auto carbonCode = firstNumber(values, {"carbonKeyCode"});
  auto carbonModifiers = firstNumber(values, {"carbonModifiers"});
  // The carbon pair counts only when complete; half a pair falls through to the other key names
  // instead of mixing the two layouts.
  if (carbonCode && carbonModifiers) {
    code = carbonCode;
    modifiers = fromCarbonFlags(*carbonModifiers);
  } else {
    code = firstNumber(values, {"keyCode", "KeyCode"});
    auto flags = firstNumber(values, {"modifierFlags", "ModifierFlags", "modifiers"});
    if (!code || !flags) return std::nullopt;
    // The size tells the two flag kinds apart: the carbon flags used here end at 0x1000, while the
    // event flags start at 0x20000. So 0x120000 and 0x300 both read as shift and command.
    modifiers = *flags >= 0x10000 ? HotkeyModifiers::fromEventFlags(static_cast<std::uint64_t>(*flags))
                                  : fromCarbonFlags(*flags);
  }
  // The range is checked before narrowing to 32 bits; otherwise 4294967317 would wrap to 21 and
  // pass as the key "4".
  if (*code < 0 || *code > 4294967295) return std::nullopt;
  const HotkeyKey* key = HotkeyKey::forCode(static_cast<std::uint32_t>(*code));
  if (key == nullptr) return std::nullopt;
  // A plain letter would fire while typing, so only F1 to F12 are taken without a modifier.
  if (modifiers.isEmpty() && !key->isFunctionKey()) return std::nullopt;
  return Hotkey{key->code, modifiers};
}

// Unwraps a value until a dictionary is left: text is parsed as JSON, data as a property list.
// Each layer raises `depth`, which bounds the recursion on nested input. Other kinds, such as a
// bare number or array, are no shortcut.
std::optional<Hotkey> shortcutAt(const PropertyList& value, int depth) {
  if (depth > deepestShortcut) return std::nullopt;
  if (const auto* text = value.as<std::string>()) {
    // Only a JSON object can describe a shortcut, so ordinary text, such as the "$null" entry of a
    // keyed archive, is turned away before parsing.
    if (text->empty() || text->front() != '{') return std::nullopt;
    auto parsed = json::parse(*text);
    if (!parsed) return std::nullopt;
    auto list = PropertyList::fromJson(*parsed);
    return list ? shortcutAt(*list, depth + 1) : std::nullopt;
  }
  if (const auto* data = value.as<PropertyList::Data>()) {
    auto parsed = PropertyList::parse(std::span<const std::uint8_t>(*data));
    if (!parsed) return std::nullopt;
    if (const auto* dict = parsed->as<PropertyList::Dictionary>()) {
      auto objects = dict->find("$objects");
      if (objects != dict->end())
        if (const auto* array = objects->second.as<PropertyList::Array>()) {
          // A keyed archive: the first object that reads as a shortcut.
          for (const auto& object : *array)
            if (auto found = shortcutAt(object, depth + 1)) return found;
          // The archive's outer dictionary holds only bookkeeping, so it is not tried as a
          // shortcut itself.
          return std::nullopt;
        }
    }
    return shortcutAt(*parsed, depth + 1);
  }
  if (const auto* dict = value.as<PropertyList::Dictionary>()) return shortcutFromDictionary(*dict);
  return std::nullopt;
}

std::string onOff(bool on) { return on ? "On" : "Off"; }

// "~" and "~/…" stand for the home folder; anything else stays as written.
std::string expandingTilde(const std::string& path, std::string_view home) {
  // "~name/x" means another user's home and is left alone.
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
  // Cutting only the "~" keeps the slash: "~/Pictures" with home "/home/me" becomes
  // "/home/me/Pictures".
  return std::string(home) + path.substr(1);
}

// `part` must not be empty, as an empty match would be found at the same place forever.
std::string removingAll(std::string text, std::string_view part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

// One on/off setting that can be imported. `id` names its change, `keys` lists the foreign names
// in order of preference, and exactly one of the two member pointers is set, depending on whether
// the setting lives in the capture or the recording preferences.
struct Toggle {
  std::string_view id, title;
  std::vector<std::string_view> keys;
  bool CapturePreferences::* field;
  bool RecordingPreferences::* recordingField;
};

// Relies on `recordingField` being set whenever `field` is null. Returning a reference lets
// planning and applying write through the same row.
bool& setting(CapturePreferences& p, const Toggle& t) {
  return t.field ? p.*(t.field) : p.recording.*(t.recordingField);
}
bool setting(const CapturePreferences& p, const Toggle& t) {
  return t.field ? p.*(t.field) : p.recording.*(t.recordingField);
}

// Planning and applying both go through these rows, so a new toggle needs only a row here with an
// id that no other change uses.
const std::array<Toggle, 7>& toggles() {
  static const std::array<Toggle, 7> rows{{
      {"playSound", "Play a sound", {"playSound", "captureSound", "playCaptureSound", "shutterSound"},
       &CapturePreferences::playSound, nullptr},
      {"showCursorInScreenshots", "Include the pointer in screenshots", {"captureCursor"},
       &CapturePreferences::showCursorInScreenshots, nullptr},
      {"windowShadow", "Keep the window's shadow", {"windowShadow", "captureWindowShadow", "screenshotWindowShadow"},
       &CapturePreferences::windowShadow, nullptr},
      {"recording.showCursor", "Show the pointer in recordings",
       {"recordCursor", "videoCaptureCursor", "recordingCaptureCursor"}, nullptr, &RecordingPreferences::showCursor},
      {"recording.showClicks", "Show clicks in recordings", {"highlightClicks"}, nullptr,
       &RecordingPreferences::showClicks},
      {"recording.showKeystrokes", "Show keyboard shortcuts in recordings", {"showKeystrokes"}, nullptr,
       &RecordingPreferences::showKeystrokes},
      {"recording.hideDesktopIcons", "Hide desktop icons while recording",
       {"hideDesktopIcons", "hideDesktopIconsWhileRecording"}, nullptr, &RecordingPreferences::hideDesktopIcons},
  }};
  return rows;
}

// Proposes the foreign save folder if it exists and differs from the present one. A missing, empty
// or non-text value is passed over silently; a folder that is gone leaves a note.
void planSaveFolder(const PropertyList::Dictionary& values, const CapturePreferences& current,
                    const std::function<bool(const std::string&)>& folderExists, std::string_view home,
                    const SaveFolders& saveFolders, Plan& plan) {
  const PropertyList* value = firstPresent(values, {"exportPath", "savePath", "saveLocation"});
  const auto* text = value ? value->as<std::string>() : nullptr;
  if (!text || text->empty()) return;
  std::string expanded = expandingTilde(*text, home);
  if (!folderExists(expanded)) {
    plan.notes.push_back("CleanShot's save folder no longer exists, so yours stays.");
    return;
  }
  std::string present = current.saveFolder(saveFolders).string();
  // Both paths are standardized only for this comparison, so a different spelling of the same
  // folder is not offered as a change. The plan keeps the expanded path as it is.
  if (FilePath::standardized(expanded) == FilePath::standardized(present)) return;
  plan.imported.saveFolderPath = expanded;
  plan.changes.push_back({"saveFolder", "Save to", FilePath::abbreviatingHome(present, home), FilePath::abbreviatingHome(expanded, home)});
}

void planImageFormat(const PropertyList::Dictionary& values, const CapturePreferences& current, Plan& plan) {
  const PropertyList* value =
      firstPresent(values, {"screenshotFormat", "imageFormat", "fileFormat", "exportFormat", "screenshotFileFormat"});
  const auto* text = value ? value->as<std::string>() : nullptr;
  if (!text) return;
  auto format = imageFormat(*text);
  // A format that is named but unknown deserves a note, unlike a missing value, which returned
  // above without one.
  if (!format) {
    plan.notes.push_back("CleanShot's screenshot format has no match, so yours stays.");
    return;
  }
  if (*format == current.imageFormat) return;
  plan.imported.imageFormat = *format;
  plan.changes.push_back({"imageFormat", "Screenshot format", std::string(info(current.imageFormat).title),
                          std::string(info(*format).title)});
}

void planFileName(const PropertyList::Dictionary& values, const CapturePreferences& current, Plan& plan) {
  const PropertyList* value = firstPresent(
      values, {"fileNameTemplate", "filenameTemplate", "fileNamePattern", "screenshotFileName", "customFileName"});
  const auto* text = value ? value->as<std::string>() : nullptr;
  // Trimming only tests for a blank pattern; the text is compared and stored with its spaces.
  if (!text || SpacesAndTabs::trimmed(*text).empty()) return;
  // A pattern with foreign codes would put them literally into file names, so it is refused whole
  // rather than converted in part.
  if (!usesOnlyKnownTokens(*text)) {
    plan.notes.push_back("CleanShot's file name uses its own codes, so yours stays.");
    return;
  }
  if (*text == current.filenamePattern) return;
  plan.imported.filenamePattern = *text;
  plan.changes.push_back({"filenamePattern", "File name", current.filenamePattern, *text});
}

bool hasChange(const Plan& plan, std::string_view id) {
  return std::any_of(plan.changes.begin(), plan.changes.end(), [&](const Change& c) { return c.id == id; });
}

// The key names are not fixed, so any key whose lower-cased name contains "after" and a capture or
// recording word is considered. Whether it is about recordings is read from the same name:
// "afterRecordingAction" is, "afterCaptureAction" is not.
void planAfterCapture(const PropertyList::Dictionary& values, const CapturePreferences& current, Plan& plan) {
  for (const auto& [key, value] : values) {
    std::string lowered = Unicode::lowercased(key);
    if (!containsAny(lowered, {"after"}) || !containsAny(lowered, {"capture", "screenshot", "record", "video"}))
      continue;
    auto action = afterCaptureAction(value);
    if (!action) continue;
    bool recording = containsAny(lowered, {"record", "video"});
    if (recording && *action == AfterCaptureAction::openEditor) continue;  // recordings cannot open the editor
    std::string_view id = recording ? "afterRecording" : "afterScreenshot";
    AfterCaptureAction present = recording ? current.afterRecording : current.afterScreenshot;
    // The first key that yields a change wins, so one id appears at most once in the plan. A key
    // that agrees with the present setting records nothing and leaves the way open for a later
    // one.
    if (hasChange(plan, id) || *action == present) continue;
    (recording ? plan.imported.afterRecording : plan.imported.afterScreenshot) = *action;
    plan.changes.push_back({std::string(id), recording ? "After a recording" : "After a screenshot",
                            std::string(title(present)), std::string(title(*action))});
  }
}

void planToggles(const PropertyList::Dictionary& values, const CapturePreferences& current, Plan& plan) {
  for (const Toggle& row : toggles()) {
    const PropertyList* value = firstPresent(values, row.keys);
    const bool* on = value ? value->as<bool>() : nullptr;
    bool present = setting(current, row);
    // A value that is not a boolean is treated like a missing one, without a note.
    if (!on || *on == present) continue;
    setting(plan.imported, row) = *on;
    plan.changes.push_back({std::string(row.id), std::string(row.title), onOff(present), onOff(*on)});
  }
}

// Works in two passes. The first finds values that read as shortcuts and assigns them to actions
// by key name; the second checks each against the plan so far and records a change, or a note with
// the reason for refusing it.
void planShortcuts(const PropertyList::Dictionary& values, const CapturePreferences& current,
                   bool systemScreenshotShortcutsOff, Plan& plan) {
  std::map<HotkeyAction, Hotkey> kept;
  for (const auto& [key, value] : values) {
    auto hotkey = shortcut(&value);
    if (!hotkey) continue;
    auto action = hotkeyAction(key);
    if (!action) {
      // The prefix has to go first, because it contains "Shortcut" itself: the other order would
      // turn "KeyboardShortcuts_ocr" into "Keyboards_ocr" instead of "ocr".
      std::string name = removingAll(removingAll(key, "KeyboardShortcuts_"), "Shortcut");
      plan.notes.push_back("CleanShot's " + name + " shortcut (" + hotkey->display() + ") has no match in Pictrove.");
      continue;
    }
    // The first value wins twice over: an action keeps its first shortcut, and a shortcut stays
    // with the first action that got it.
    bool taken = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.second == *hotkey; });
    if (!kept.contains(*action) && !taken) kept.emplace(*action, *hotkey);
  }

  // Going by case order rather than by key name gives the changes a stable order.
  for (HotkeyAction action : allCases<HotkeyAction>()) {
    auto keptIt = kept.find(action);
    if (keptIt == kept.end()) continue;
    const Hotkey& hotkey = keptIt->second;
    auto presentIt = current.hotkeys.find(action);
    if (presentIt != current.hotkeys.end() && presentIt->second == hotkey) continue;
    std::optional<HotkeyIssue> blocking;
    // The check runs against the planned shortcuts, not the current ones. An action handled
    // earlier in this loop has thus already freed its old shortcut for this one, while a later
    // action still holds its own.
    for (const auto& issue : HotkeyRules::issues(hotkey, action, plan.imported.hotkeys)) {
      // With those shortcuts turned off nothing competes for the key, so the warning no longer
      // counts. Otherwise even this mere warning stops the import.
      if (issue.kind == HotkeyIssue::Kind::systemScreenshot && systemScreenshotShortcutsOff) continue;
      blocking = issue;
      break;
    }
    if (blocking) {
      plan.notes.push_back(std::string(title(action)) + ": " + hotkey.display() + " isn't imported. " +
                           blocking->message());
      continue;
    }
    plan.imported.hotkeys[action] = hotkey;
    // Plan::apply recognises the "hotkey." prefix and reads the action back from the rest of the
    // id.
    plan.changes.push_back({"hotkey." + std::string(toString(action)), std::string(title(action)) + " shortcut",
                            presentIt == current.hotkeys.end() ? "None" : presentIt->second.display(),
                            hotkey.display()});
  }
}

}  // namespace

// Runs each step on the same inputs and one shared result, whose changes therefore come in the
// order of these calls. Nothing is applied yet.
Plan plan(const PropertyList::Dictionary& values, const CapturePreferences& current,
          const std::function<bool(const std::string&)>& folderExists, bool systemScreenshotShortcutsOff,
          std::string_view home, const SaveFolders& saveFolders) {
  // Starting from `current` leaves settings without a change as they are, and gives planShortcuts
  // the present shortcuts to check against.
  Plan result{{}, {}, current};
  planSaveFolder(values, current, folderExists, home, saveFolders, result);
  planImageFormat(values, current, result);
  planFileName(values, current, result);
  planAfterCapture(values, current, result);
  planToggles(values, current, result);
  planShortcuts(values, current, systemScreenshotShortcutsOff, result);
  return result;
}

// Takes `settings` by value and returns the updated copy, touching only fields whose change id was
// accepted. Ids in `accepted` that the plan lacks have no effect.
CapturePreferences Plan::apply(const std::set<std::string>& accepted, CapturePreferences settings) const {
  for (const Change& change : changes) {
    if (!accepted.contains(change.id)) continue;
    const std::string& id = change.id;
    if (id == "saveFolder") settings.saveFolderPath = imported.saveFolderPath;
    else if (id == "imageFormat") settings.imageFormat = imported.imageFormat;
    else if (id == "filenamePattern") settings.filenamePattern = imported.filenamePattern;
    else if (id == "afterScreenshot") settings.afterScreenshot = imported.afterScreenshot;
    else if (id == "afterRecording") settings.afterRecording = imported.afterRecording;
    else if (id.starts_with("hotkey.")) {
      HotkeyAction action{};
      // 7 is the length of "hotkey.". An action name that cannot be read back skips this change
      // only.
      if (!fromString(std::string_view(id).substr(7), action)) continue;
      auto it = imported.hotkeys.find(action);
      if (it == imported.hotkeys.end()) continue;
      // Without the refused change that freed it, the shortcut may still
      // belong to another action; two actions never share one.
      bool taken = std::any_of(settings.hotkeys.begin(), settings.hotkeys.end(),
                               [&](const auto& e) { return e.first != action && e.second == it->second; });
      // Say A was to move away from a shortcut that B takes over. If the user refuses A's change,
      // A still has the shortcut here, and B's change is skipped even though it was accepted.
      if (taken) continue;
      settings.hotkeys[action] = it->second;
      if (HotkeyRules::systemScreenshotShortcuts().contains(it->second)) settings.systemShortcutsReplaced = true;
    } else {
      for (const Toggle& row : toggles())
        if (row.id == id) setting(settings, row) = setting(imported, row);
    }
  }
  // Comes after the loop so that it works with the final global shortcuts, including those just
  // accepted.
  settings.actions.dropHotkeys(settings.hotkeys);
  return settings;
}

std::optional<Hotkey> shortcut(const PropertyList* value) {
  return value ? shortcutAt(*value, 0) : std::nullopt;
}

// Guesses the action from words in the lower-cased key, so the order of the tests matters:
// specific words come before general ones. "capturePreviousArea" has to meet "previous" before
// "area", and "recordWindow" has to meet "record" before "window".
std::optional<HotkeyAction> hotkeyAction(std::string_view key) {
  std::string k = Unicode::lowercased(key);
  if (containsAny(k, {"previous", "lastarea", "repeat"})) return HotkeyAction::captureSameArea;
  if (containsAny(k, {"history"})) return HotkeyAction::showHistory;
  // Recording to GIF has no matching action, so it yields none instead of falling through to the
  // tests below.
  if (containsAny(k, {"record", "video"}))
    return containsAny(k, {"gif"}) ? std::nullopt : std::optional(HotkeyAction::recordScreen);
  // These modes have no matching action either. Testing them here keeps a key such as
  // "captureTextArea" from being read as a plain area capture.
  if (containsAny(k, {"allinone", "all_in_one", "ocr", "scroll", "text"})) return std::nullopt;
  if (containsAny(k, {"fullscreen", "full_screen"})) return HotkeyAction::captureFullScreen;
  if (containsAny(k, {"window"})) return HotkeyAction::captureWindow;
  if (containsAny(k, {"area", "region", "selection"})) return HotkeyAction::captureArea;
  return std::nullopt;
}

// Gathers words from text, from the strings of an array or from the dictionary keys set to true,
// then searches them as one lower-cased string. {"copy": true, "save": true, "upload": false}
// gives both copy and save, hence copyAndSave.
std::optional<AfterCaptureAction> afterCaptureAction(const PropertyList& value) {
  std::vector<std::string> words;
  if (const auto* text = value.as<std::string>()) {
    words.push_back(*text);
  } else if (const auto* array = value.as<PropertyList::Array>()) {
    for (const auto& element : *array)
      if (const auto* s = element.as<std::string>()) words.push_back(*s);
  } else if (const auto* dict = value.as<PropertyList::Dictionary>()) {
    for (const auto& [key, flag] : *dict)
      if (const bool* on = flag.as<bool>(); on && *on) words.push_back(key);
  }
  std::string joined;
  for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
  std::string text = Unicode::lowercased(joined);
  if (text.empty()) return std::nullopt;
  // One action must stand for the whole list: opening the editor outranks the overlay, and both
  // outrank copying and saving, which are the only two that combine.
  if (containsAny(text, {"annotat", "editor"})) return AfterCaptureAction::openEditor;
  if (containsAny(text, {"overlay", "quickaccess", "quick access", "popup"})) return AfterCaptureAction::quickAccess;
  bool copy = containsAny(text, {"copy", "clipboard"});
  bool save = containsAny(text, {"save"});
  if (copy && save) return AfterCaptureAction::copyAndSave;
  if (copy) return AfterCaptureAction::copy;
  if (save) return AfterCaptureAction::save;
  return std::nullopt;
}

// Looks for the format's name anywhere in the text, so "image/jpeg" and "JPG" both give jpeg.
std::optional<ImageFormat> imageFormat(std::string_view text) {
  std::string t = Unicode::lowercased(text);
  if (containsAny(t, {"png"})) return ImageFormat::png;
  if (containsAny(t, {"jpg", "jpeg"})) return ImageFormat::jpeg;
  if (containsAny(t, {"heic", "heif"})) return ImageFormat::heic;
  return std::nullopt;
}

// Walks from brace to brace and requires each "{…}" to equal one of our tokens, braces included.
// Text without braces passes, while any "%" fails at once, as in "%Y-%m".
bool usesOnlyKnownTokens(std::string_view text) {
  if (text.find('%') != std::string_view::npos) return false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t brace = text.find_first_of("{}", at);
    if (brace == std::string_view::npos) return true;
    if (text[brace] == '}') return false;  // closes no token
    std::size_t close = text.find('}', brace);
    // An opening brace that is not closed, as in "Shot {", fails the whole pattern.
    if (close == std::string_view::npos) return false;
    std::string_view token = text.substr(brace, close - brace + 1);
    if (std::find(FilenamePattern::tokens.begin(), FilenamePattern::tokens.end(), token) ==
        FilenamePattern::tokens.end())
      return false;
    at = close + 1;
  }
  return true;
}

}  // namespace pictrove::CleanShotImport
