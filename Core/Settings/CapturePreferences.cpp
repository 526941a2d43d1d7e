/*
 * Reads and writes the settings record and resolves the folder captures are saved to. load() hands
 * the stored record to fromJson(), which starts from a default object and overwrites it member by
 * member; save() stores the whole of toJson(). Some members depend on others, so the order in
 * fromJson() matters: action preferences come before the global shortcuts, and the two older
 * switches before the after-capture choices derived from them.
 */
#include "Core/Settings/CapturePreferences.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Base/Rounding.h"

namespace pictrove {

namespace {

// An empty result means no home was found, which expandTilde() takes as the sign to leave the path
// alone. For the running user a non-empty HOME wins over the password database; for a named user
// only the database is asked.
std::filesystem::path userHome(std::string_view user) {
  if (user.empty()) {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    // The entry points into storage that later password lookups may overwrite, so the directory is
    // copied into the returned path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return {};
  }
  if (const passwd* entry = ::getpwnam(std::string(user).c_str()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

// "~" and "~/x" become the running user's home, "~name/x" that user's home;
// an unknown user leaves the path as written.
std::filesystem::path expandTilde(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  auto slash = path.find('/');
  // Takes the name between the tilde and the first slash. "~ana/shots" has its slash at 4, so 3
  // characters give "ana"; "~/shots" gives an empty name, meaning the running user.
  std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::filesystem::path home = userHome(user);
  if (home.empty()) return path;
  if (slash == std::string::npos) return home;
  // The slash itself is skipped, because appending a path that starts with one would replace home
  // instead of extending it.
  return home / path.substr(slash + 1);
}

}  // namespace

CapturePreferences CapturePreferences::load(const DefaultsStore& store) {
  auto stored = store.record(defaultsKey);
  if (!stored) return {};
  return fromJson(*stored).value_or(CapturePreferences{});
}

void CapturePreferences::save(DefaultsStore& store) const { store.setRecord(defaultsKey, toJson()); }

std::filesystem::path CapturePreferences::saveFolder(const SaveFolders& defaults, CaptureKind kind) const {
  // The tilde is expanded on each call and never in the stored string, so toJson() writes the path
  // back as the user chose it.
  if (saveFolderPath && !saveFolderPath->empty()) return expandTilde(*saveFolderPath);
  return kind == CaptureKind::recording ? defaults.recordings : defaults.screenshots;
}

// The member names must match those fromJson() reads, or a setting would not survive the next
// load.
Json CapturePreferences::toJson() const {
  Json j = Json::object();
  json::put(j, "saveFolderPath", saveFolderPath);
  json::put(j, "filenamePattern", filenamePattern);
  json::put(j, "imageFormat", imageFormat);
  json::put(j, "imageQuality", imageQuality);
  json::put(j, "saveAutomatically", saveAutomatically);
  json::put(j, "copyToClipboard", copyToClipboard);
  json::put(j, "showQuickAccess", showQuickAccess);
  json::put(j, "quickAccessCorner", quickAccessCorner);
  json::put(j, "quickAccessAutoDismiss", quickAccessAutoDismiss);
  json::put(j, "windowShadow", windowShadow);
  json::put(j, "windowPadding", windowPadding);
  json::put(j, "windowPaddingBackground", windowPaddingBackground);
  json::put(j, "fullScreenScope", fullScreenScope);
  json::put(j, "showCursorInScreenshots", showCursorInScreenshots);
  json::put(j, "playSound", playSound);
  // One member per global action, "" for an action without a shortcut, so an
  // unbound action stays unbound instead of getting its default back.
  Json keys = Json::object();
  for (HotkeyAction action : allCases<HotkeyAction>()) {
    auto it = hotkeys.find(action);
    keys[std::string(toString(action))] = it == hotkeys.end() ? std::string() : it->second.description();
  }
  j["hotkeys"] = std::move(keys);
  json::put(j, "systemShortcutsReplaced", systemShortcutsReplaced);
  json::put(j, "recording", recording);
  json::put(j, "keepHistory", keepHistory);
  json::put(j, "hasCompletedOnboarding", hasCompletedOnboarding);
  json::put(j, "useNotch", useNotch);
  json::put(j, "ai", ai);
  json::put(j, "agent", agent);
  json::put(j, "afterScreenshot", afterScreenshot);
  json::put(j, "afterRecording", afterRecording);
  json::put(j, "closeEditorAfterSaving", closeEditorAfterSaving);
  json::put(j, "confirmEditorDiscard", confirmEditorDiscard);
  json::put(j, "historyLimit", historyLimit);
  json::put(j, "historyUnlimited", historyUnlimited);
  json::put(j, "actions", actions);
  json::put(j, "beforeAfterPairs", beforeAfterPairs);
  json::put(j, "beautify", beautify);
  json::put(j, "smartPaste", smartPaste);
  json::put(j, "deleteLastCapture", deleteLastCapture);
  json::put(j, "elementCapture", elementCapture);
  json::put(j, "cleanCapture", cleanCapture);
  json::put(j, "shortcutSheet", shortcutSheet);
  json::put(j, "captureModes", captureModes);
  json::put(j, "measure", measure);
  json::put(j, "openImages", openImages);
  return j;
}

namespace {

// Global shortcuts: stored members win; an action with no member (one added
// after the record was written) gets its default unless a global or an action
// shortcut already uses it. An empty or malformed member means "no shortcut".
std::map<HotkeyAction, Hotkey> rebuiltHotkeys(const Json& object, const ActionPreferences& actions) {
  std::map<std::string, std::string, std::less<>> stored;
  if (const Json* member = json::member(object, "hotkeys"); member != nullptr && member->is_object()) {
    // A member that is not a string is skipped here, so its action is treated below as having no
    // member.
    for (const auto& [name, text] : member->items())
      if (text.is_string()) stored.emplace(name, text.get<std::string>());
  }
  std::map<HotkeyAction, Hotkey> result;
  std::vector<HotkeyAction> missing;
  for (HotkeyAction action : allCases<HotkeyAction>()) {
    auto it = stored.find(toString(action));
    // Missing actions are only collected in this pass, since a default can be judged free only
    // once every stored shortcut is in result. Text that does not parse adds the action to neither
    // list, which leaves it unbound.
    if (it == stored.end()) {
      missing.push_back(action);
    } else if (auto hotkey = Hotkey::parsing(it->second)) {
      result.emplace(action, *hotkey);
    }
  }
  std::set<Hotkey> usedByActions;
  for (const auto& [id, hotkey] : actions.hotkeys) usedByActions.insert(hotkey);
  for (HotkeyAction action : missing) {
    Hotkey fallback = defaultHotkey(action);
    bool taken = usedByActions.count(fallback) > 0;
    // result also holds defaults handed out earlier in this loop, so when two missing actions
    // share a default, the first gets it and the second stays unbound.
    for (const auto& [other, hotkey] : result) taken = taken || hotkey == fallback;
    if (!taken) result.emplace(action, fallback);
  }
  return result;
}

}  // namespace

std::optional<CapturePreferences> CapturePreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  CapturePreferences p;
  json::field(v, "saveFolderPath", p.saveFolderPath);
  json::field(v, "filenamePattern", p.filenamePattern);
  json::field(v, "imageFormat", p.imageFormat);
  // Out of range values move to the nearest bound: 1.5 becomes 1.0 and 0 becomes 0.1.
  if (json::field(v, "imageQuality", p.imageQuality)) p.imageQuality = Rounding::clamped(p.imageQuality, 0.1, 1.0);
  json::field(v, "saveAutomatically", p.saveAutomatically);
  json::field(v, "copyToClipboard", p.copyToClipboard);
  json::field(v, "showQuickAccess", p.showQuickAccess);
  json::field(v, "quickAccessCorner", p.quickAccessCorner);
  // Only negative values are corrected. A stored 7 is not among autoDismissChoices but is kept as
  // it is.
  if (json::field(v, "quickAccessAutoDismiss", p.quickAccessAutoDismiss) && p.quickAccessAutoDismiss < 0)
    p.quickAccessAutoDismiss = 0;
  json::field(v, "windowShadow", p.windowShadow);
  if (json::field(v, "windowPadding", p.windowPadding)) p.windowPadding = Rounding::clamped(p.windowPadding, 0, 200);
  json::field(v, "windowPaddingBackground", p.windowPaddingBackground);
  json::field(v, "fullScreenScope", p.fullScreenScope);
  json::field(v, "showCursorInScreenshots", p.showCursorInScreenshots);
  // The struct's own default is false, so this applies to a stored record without the member and
  // not to a fresh set of preferences.
  p.playSound = true;  // records older than the switch played the sound
  json::field(v, "playSound", p.playSound);

  // Read into a local first, because rebuiltHotkeys() must know which shortcuts the actions
  // already use before it hands out defaults.
  ActionPreferences actions;
  json::field(v, "actions", actions);
  p.hotkeys = rebuiltHotkeys(v, actions);

  json::field(v, "systemShortcutsReplaced", p.systemShortcutsReplaced);
  json::field(v, "recording", p.recording);
  json::field(v, "keepHistory", p.keepHistory);
  json::field(v, "hasCompletedOnboarding", p.hasCompletedOnboarding);
  json::field(v, "useNotch", p.useNotch);
  json::field(v, "ai", p.ai);
  json::field(v, "agent", p.agent);
  // The older switches, read above, seed both choices, and the newer members then override them
  // where present. A record with showQuickAccess false, copyToClipboard true and no newer members
  // gives copyAndSave for screenshots and save for recordings.
  auto [screenshot, recordingAction] = AfterCaptureRouting::migrated(p.showQuickAccess, p.copyToClipboard);
  p.afterScreenshot = screenshot;
  p.afterRecording = recordingAction;
  json::field(v, "afterScreenshot", p.afterScreenshot);
  json::field(v, "afterRecording", p.afterRecording);
  json::field(v, "closeEditorAfterSaving", p.closeEditorAfterSaving);
  json::field(v, "confirmEditorDiscard", p.confirmEditorDiscard);
  // A stored 0 or negative limit becomes 1; having no limit is expressed by historyUnlimited, not
  // by a special number.
  if (json::field(v, "historyLimit", p.historyLimit) && p.historyLimit < 1) p.historyLimit = 1;
  json::field(v, "historyUnlimited", p.historyUnlimited);
  // Has to run after p.hotkeys is final, since defaults added by rebuiltHotkeys() count as global
  // shortcuts too.
  actions.dropHotkeys(p.hotkeys);  // a global shortcut wins over an action shortcut
  p.actions = std::move(actions);
  json::field(v, "beforeAfterPairs", p.beforeAfterPairs);
  json::field(v, "beautify", p.beautify);
  json::field(v, "smartPaste", p.smartPaste);
  json::field(v, "deleteLastCapture", p.deleteLastCapture);
  json::field(v, "elementCapture", p.elementCapture);
  json::field(v, "cleanCapture", p.cleanCapture);
  json::field(v, "shortcutSheet", p.shortcutSheet);
  json::field(v, "captureModes", p.captureModes);
  json::field(v, "measure", p.measure);
  json::field(v, "openImages", p.openImages);
  return p;
}

}  // namespace pictrove
