/*
 * Holds the app's actions as one fixed table of rows and answers lookups in it. The table is built
 * the first time it is asked for and stays unchanged afterwards, so lookups hand out pointers
 * straight to its rows instead of copies. Looking up by identifier goes through a hash index made
 * from the same table, while looking up by hotkey slot walks the rows in their written order and
 * takes the first that fits. The rows only describe actions: nothing here runs one or checks
 * whether its requirements are met.
 */
#include "Core/Actions/ActionCatalog.h"

#include <unordered_map>

namespace pictrove::ActionCatalog {

namespace {

// Makes a row's default hotkey in the optional form the row keeps. If no hotkey comes back for a
// key name, the table is still built and the row stands without a default, so the only trace is an
// entry missing from defaultHotkeys(). Three rows use it: "commandPalette", "pasteAsMarkdown" and
// "deleteLastCapture".
std::optional<Hotkey> tableHotkey(std::string_view keyName, HotkeyModifiers modifiers) {
  // Modifiers arrive already joined with "|", so "commandPalette" asks for one hotkey that holds
  // shift and command together with "k", not for two alternatives.
  return Hotkey::withKey(keyName, modifiers);
}

// Rows use designated initialisers, which C++ accepts only in the order AppAction declares its
// fields: a row may leave a field out, which then keeps its default, but may not swap two.
// Requirements separate rows that belong together: "recordScreen" needs R::notRecording,
// "stopRecording" R::recording, "pauseRecording" R::recordingRunning and "resumeRecording"
// R::paused. `editorKey` is a name of its own and needn't equal the identifier: "copyAndClose" has
// the key "copy", while the row with the identifier "copy" has none.
std::vector<AppAction> makeTable() {
  using R = ActionRequirement;
  // The widest set, whatever allActionSurfaces() returns. Despite its name it also serves rows
  // that take no capture, such as "settings" and "showHistory". A surface added to that function
  // reaches all rows using this set without a change here, so the new surface must cope with every
  // one of them, or those rows need a set of their own.
  const std::set<ActionSurface> captures = allActionSurfaces();
  // The editor is left out here. Every row whose input is a recording uses this set, so none of
  // them names the editor; "edit" and "compress" use it too. Unlike the set above it is a fixed
  // list, so a new surface must be added by hand. Rows with a narrower place write their own set:
  // "undo" has the editor alone, "save" has quick access and the editor, and "quit" has the menu
  // bar alone.
  const std::set<ActionSurface> files{ActionSurface::quickAccess, ActionSurface::notchTray, ActionSurface::menuBar};
  // clang-format off
  return {
      {.id = "captureArea", .title = "Capture Area", .symbol = "rectangle.dashed", .group = ActionGroup::capture, .keywords = {"screenshot", "region", "selection", "snip"}, .surfaces = captures, .input = ActionInput::nothing, .shortcut = HotkeyAction::captureArea},
      {.id = "captureWindow", .title = "Capture Window", .symbol = "macwindow", .group = ActionGroup::capture, .keywords = {"screenshot", "app window"}, .surfaces = captures, .input = ActionInput::nothing, .shortcut = HotkeyAction::captureWindow},
      {.id = "captureFullScreen", .title = "Capture Full Screen", .symbol = "display", .group = ActionGroup::capture, .keywords = {"screenshot", "display", "monitor", "whole screen"}, .surfaces = captures, .input = ActionInput::nothing, .shortcut = HotkeyAction::captureFullScreen},
      {.id = "captureSameArea", .title = "Capture Same Area Again", .symbol = "arrow.counterclockwise", .group = ActionGroup::capture, .keywords = {"repeat", "again", "last area"}, .surfaces = captures, .input = ActionInput::nothing, .shortcut = HotkeyAction::captureSameArea},
      {.id = "captureAndSend", .title = "Capture and Send to Agent", .symbol = "paperplane", .group = ActionGroup::capture, .keywords = {"agent", "claude", "codex", "screenshot"}, .surfaces = captures, .input = ActionInput::nothing, .shortcut = HotkeyAction::sendToAgent},
      {.id = "recordScreen", .title = "Record Screen", .symbol = "record.circle", .group = ActionGroup::recording, .keywords = {"video", "start recording", "screencast"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::notRecording}, .shortcut = HotkeyAction::recordScreen},
      {.id = "stopRecording", .title = "Stop Recording", .symbol = "stop.circle", .group = ActionGroup::recording, .keywords = {"end", "finish", "video"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::recording}, .shortcut = HotkeyAction::recordScreen},
      {.id = "pauseRecording", .title = "Pause Recording", .symbol = "pause.circle", .group = ActionGroup::recording, .keywords = {"hold", "video"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::recordingRunning}},
      {.id = "resumeRecording", .title = "Resume Recording", .symbol = "play.circle", .group = ActionGroup::recording, .keywords = {"continue", "unpause", "video"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::paused}},
      {.id = "copy", .title = "Copy", .symbol = "doc.on.doc", .group = ActionGroup::thisCapture, .keywords = {"clipboard", "pasteboard"}, .surfaces = captures, .input = ActionInput::anyCapture},
      {.id = "copyAndClose", .title = "Copy and Close", .symbol = "doc.on.doc.fill", .group = ActionGroup::thisCapture, .keywords = {"clipboard", "done"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot, .editorKey = "copy"},
      {.id = "save", .title = "Save", .symbol = "square.and.arrow.down", .group = ActionGroup::thisCapture, .keywords = {"keep", "write"}, .surfaces = {ActionSurface::quickAccess, ActionSurface::editor}, .input = ActionInput::anyCapture, .requirements = {R::canSave}, .editorKey = "save"},
      {.id = "saveAs", .title = "Save As…", .symbol = "square.and.arrow.down.on.square", .group = ActionGroup::thisCapture, .keywords = {"export", "format", "png", "jpeg", "heic"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot, .editorKey = "saveAs"},
      {.id = "showInFinder", .title = "Show in Folder", .symbol = "folder", .group = ActionGroup::thisCapture, .keywords = {"reveal", "file", "locate"}, .surfaces = captures, .input = ActionInput::anyCapture, .requirements = {R::savedFile}},
      {.id = "edit", .title = "Edit", .symbol = "pencil.tip.crop.circle", .group = ActionGroup::thisCapture, .keywords = {"annotate", "editor", "markup", "draw", "open"}, .surfaces = files, .input = ActionInput::screenshot},
      {.id = "openRecording", .title = "Open Recording", .symbol = "play.rectangle", .group = ActionGroup::thisCapture, .keywords = {"play", "watch", "video"}, .surfaces = files, .input = ActionInput::recording},
      {.id = "pin", .title = "Pin to Screen", .symbol = "pin", .group = ActionGroup::thisCapture, .keywords = {"float", "always on top", "sticky"}, .surfaces = captures, .input = ActionInput::screenshot},
      {.id = "compress", .title = "Compress to Size", .symbol = "arrow.down.right.and.arrow.up.left", .group = ActionGroup::thisCapture, .keywords = {"shrink", "smaller", "mb", "discord", "video", "jpeg"}, .surfaces = files, .input = ActionInput::anyCapture},
      {.id = "saveGIF", .title = "Save GIF", .symbol = "photo.stack", .group = ActionGroup::thisCapture, .keywords = {"gif", "animation", "export"}, .surfaces = files, .input = ActionInput::recording},
      {.id = "close", .title = "Close", .symbol = "xmark.circle", .group = ActionGroup::thisCapture, .keywords = {"dismiss", "hide", "remove"}, .surfaces = {ActionSurface::quickAccess, ActionSurface::editor}, .input = ActionInput::anyCapture, .editorKey = "close"},
      {.id = "undo", .title = "Undo", .symbol = "arrow.uturn.backward", .group = ActionGroup::thisCapture, .keywords = {"back", "revert"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot, .editorKey = "undo"},
      {.id = "redo", .title = "Redo", .symbol = "arrow.uturn.forward", .group = ActionGroup::thisCapture, .keywords = {"again", "forward"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot, .editorKey = "redo"},
      {.id = "copyText", .title = "Copy Text", .symbol = "text.viewfinder", .group = ActionGroup::ai, .keywords = {"ocr", "read text", "recognize", "extract"}, .surfaces = captures, .input = ActionInput::screenshot, .requirements = {R::copyText}},
      {.id = "hideSensitiveInfo", .title = "Hide Sensitive Info", .symbol = "eye.slash", .group = ActionGroup::ai, .keywords = {"redact", "pixelate", "blur", "privacy", "email", "api key"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot, .requirements = {R::hideSensitiveInfo}},
      {.id = "translate", .title = "Translate", .symbol = "translate", .group = ActionGroup::ai, .keywords = {"language", "translation"}, .surfaces = captures, .input = ActionInput::screenshot, .requirements = {R::translate}},
      {.id = "copyTranscript", .title = "Copy Transcript", .symbol = "captions.bubble", .group = ActionGroup::ai, .keywords = {"captions", "subtitles", "speech"}, .surfaces = files, .input = ActionInput::recording, .requirements = {R::captions}},
      {.id = "searchCaptures", .title = "Search Captures…", .symbol = "magnifyingglass", .group = ActionGroup::ai, .keywords = {"find", "history", "text"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::search}},
      {.id = "askAI", .title = "Ask AI", .symbol = "bubble.left.and.text.bubble.right", .group = ActionGroup::ai, .keywords = {"question", "claude", "codex", "gemini", "chat"}, .surfaces = captures, .input = ActionInput::screenshot, .requirements = {R::askAI}},
      {.id = "explainError", .title = "Explain This Error", .symbol = "exclamationmark.bubble", .group = ActionGroup::ai, .keywords = {"error", "stack trace", "crash", "exception", "debug", "fix", "log"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::explainError}, .shortcut = HotkeyAction::explainError},
      {.id = "sendToAgent", .title = "Send to Agent", .symbol = "paperplane", .group = ActionGroup::agent, .keywords = {"claude", "codex", "agent", "context", "default destination"}, .surfaces = captures, .input = ActionInput::screenshot},
      {.id = "sendToDestination", .title = "Send to a Destination", .symbol = "paperplane.circle", .group = ActionGroup::agent, .keywords = {"claude", "codex", "agent", "terminal"}, .surfaces = captures, .input = ActionInput::screenshot, .expansion = ActionExpansion::destinations},
      {.id = "copyInstructions", .title = "Copy as Instructions", .symbol = "list.number", .group = ActionGroup::agent, .keywords = {"steps", "prompt", "markdown", "annotations"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot},
      {.id = "copyInstructionsJSON", .title = "Copy Instructions as JSON", .symbol = "curlybraces", .group = ActionGroup::agent, .keywords = {"json", "steps", "annotations"}, .surfaces = {ActionSurface::editor}, .input = ActionInput::screenshot},
      {.id = "editDestinations", .title = "Edit Destinations…", .symbol = "slider.horizontal.3", .group = ActionGroup::agent, .keywords = {"send to agent", "settings"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "showHistory", .title = "History…", .symbol = "clock.arrow.circlepath", .group = ActionGroup::app, .keywords = {"all captures", "recent", "screenshots", "recordings", "library", "past"}, .surfaces = captures, .input = ActionInput::nothing, .shortcut = HotkeyAction::showHistory},
      {.id = "afterShotQuickAccess", .title = "After a Screenshot: Show Quick Access", .symbol = "rectangle.bottomhalf.inset.filled", .group = ActionGroup::app, .keywords = {"after capture", "default", "thumbnail"}, .surfaces = captures, .input = ActionInput::nothing, .afterScreenshot = AfterCaptureAction::quickAccess},
      {.id = "afterShotEditor", .title = "After a Screenshot: Open the Editor", .symbol = "pencil.tip.crop.circle", .group = ActionGroup::app, .keywords = {"after capture", "default", "annotate"}, .surfaces = captures, .input = ActionInput::nothing, .afterScreenshot = AfterCaptureAction::openEditor},
      {.id = "afterShotCopy", .title = "After a Screenshot: Copy to the Clipboard", .symbol = "doc.on.clipboard", .group = ActionGroup::app, .keywords = {"after capture", "default", "clipboard"}, .surfaces = captures, .input = ActionInput::nothing, .afterScreenshot = AfterCaptureAction::copy},
      {.id = "afterShotSave", .title = "After a Screenshot: Save to the Folder", .symbol = "square.and.arrow.down", .group = ActionGroup::app, .keywords = {"after capture", "default", "desktop"}, .surfaces = captures, .input = ActionInput::nothing, .afterScreenshot = AfterCaptureAction::save},
      {.id = "afterShotCopyAndSave", .title = "After a Screenshot: Copy and Save", .symbol = "square.and.arrow.down.on.square", .group = ActionGroup::app, .keywords = {"after capture", "default", "clipboard", "desktop"}, .surfaces = captures, .input = ActionInput::nothing, .afterScreenshot = AfterCaptureAction::copyAndSave},
      {.id = "openLastCapture", .title = "Open Last Capture", .symbol = "clock.arrow.circlepath", .group = ActionGroup::app, .keywords = {"recent captures", "latest", "previous"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::history}},
      {.id = "clearRecentCaptures", .title = "Clear Recent Captures", .symbol = "clock.badge.xmark", .group = ActionGroup::app, .keywords = {"history", "forget"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::history}},
      {.id = "openCaptureFolder", .title = "Open Capture Folder", .symbol = "folder.badge.gearshape", .group = ActionGroup::app, .keywords = {"file manager", "pictures", "videos", "save location", "files"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "permissionHelp", .title = "Screen Sharing Permission…", .symbol = "exclamationmark.triangle", .group = ActionGroup::app, .keywords = {"privacy", "allow", "access"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "commandPalette", .title = "Command Palette…", .symbol = "command", .group = ActionGroup::app, .keywords = {"actions", "run"}, .surfaces = {ActionSurface::menuBar}, .input = ActionInput::nothing, .defaultHotkey = tableHotkey("k", HotkeyModifiers::shift() | HotkeyModifiers::command()), .listed = false},
      {.id = "settings", .title = "Settings…", .symbol = "gearshape", .group = ActionGroup::app, .keywords = {"preferences", "options"}, .surfaces = captures, .input = ActionInput::nothing, .canTurnOff = false},
      {.id = "quit", .title = "Quit Pictrove", .symbol = "power", .group = ActionGroup::app, .keywords = {"exit"}, .surfaces = {ActionSurface::menuBar}, .input = ActionInput::nothing, .canTurnOff = false},
      {.id = "reproSteps", .title = "Repro Steps…", .symbol = "list.bullet.clipboard", .group = ActionGroup::thisCapture, .keywords = {"bug report", "reproduce", "steps", "ticket", "github", "linear", "playwright"}, .surfaces = files, .input = ActionInput::recording, .requirements = {R::reproSteps}},
      {.id = "pairBeforeAfter", .title = "Pair Last Before and After…", .symbol = "rectangle.split.2x1", .group = ActionGroup::thisCapture, .keywords = {"compare", "pull request", "pr", "side by side", "before", "after"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::beforeAfter}},
      {.id = "beautify", .title = "Beautify…", .symbol = "wand.and.stars", .group = ActionGroup::thisCapture, .keywords = {"background", "padding", "gradient", "wallpaper", "rounded corners", "shadow", "frame", "x", "twitter", "linkedin", "readme", "social"}, .surfaces = captures, .input = ActionInput::screenshot, .requirements = {R::beautify}},
      {.id = "pasteAsMarkdown", .title = "Paste as Markdown", .symbol = "text.below.photo", .group = ActionGroup::app, .keywords = {"markdown", "image link", "alt text", "smart paste", "clipboard"}, .surfaces = {ActionSurface::menuBar}, .input = ActionInput::nothing, .requirements = {R::smartPaste}, .defaultHotkey = tableHotkey("v", HotkeyModifiers::option() | HotkeyModifiers::command())},
      {.id = "deleteLastCapture", .title = "Delete Last Capture", .symbol = "trash", .group = ActionGroup::app, .keywords = {"remove", "trash", "discard", "undo", "latest"}, .surfaces = {ActionSurface::menuBar}, .input = ActionInput::nothing, .requirements = {R::deleteLastCapture, R::history}, .defaultHotkey = tableHotkey("delete", HotkeyModifiers::control() | HotkeyModifiers::shift())},
      {.id = "captureElement", .title = "Capture Element", .symbol = "cursorarrow.rays", .group = ActionGroup::capture, .keywords = {"screenshot", "button", "panel", "sidebar", "toolbar", "ui element", "accessibility"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::elementCapture}, .shortcut = HotkeyAction::captureElement},
      {.id = "keyboardShortcuts", .title = "Keyboard Shortcuts", .symbol = "keyboard", .group = ActionGroup::app, .keywords = {"cheat sheet", "hotkeys", "keys", "help", "shortcut list"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "toggleHideNotifications", .title = "Hide or Show Notifications in Captures", .symbol = "bell.slash", .group = ActionGroup::app, .keywords = {"clean", "banner", "alerts", "privacy"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "toggleHideDesktopIcons", .title = "Hide or Show Desktop Icons in Captures", .symbol = "desktopcomputer", .group = ActionGroup::app, .keywords = {"clean", "desktop", "icons", "files", "wallpaper"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "toggleHideMenuBarIcons", .title = "Hide or Show Tray Icons in Full-Screen Captures", .symbol = "menubar.rectangle", .group = ActionGroup::app, .keywords = {"clean", "top panel", "tray", "status icons", "clock"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "checkForUpdates", .title = "Check for Updates…", .symbol = "arrow.triangle.2.circlepath", .group = ActionGroup::app, .keywords = {"update", "upgrade", "new version", "download"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "whatsNew", .title = "What's New in Pictrove", .symbol = "sparkles", .group = ActionGroup::app, .keywords = {"release notes", "changes", "changelog", "new features", "help"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "importCleanShot", .title = "Import Settings from CleanShot X…", .symbol = "square.and.arrow.down.on.square", .group = ActionGroup::app, .keywords = {"cleanshot", "migrate", "switch", "shortcuts", "settings"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::cleanShotInstalled}},
      {.id = "syncNow", .title = "Sync Now", .symbol = "icloud", .group = ActionGroup::app, .keywords = {"server", "webdav", "sync", "other computers", "settings", "presets"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::iCloudSync}},
      {.id = "otherMacs", .title = "Captures on Other Computers…", .symbol = "desktopcomputer", .group = ActionGroup::app, .keywords = {"server", "sync", "history", "other computer", "laptop"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::iCloudSync}},
      {.id = "captureScrolling", .title = "Scrolling Capture", .symbol = "scroll", .group = ActionGroup::capture, .keywords = {"long screenshot", "full page", "tall", "stitch", "web page"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::scrollingCapture}, .shortcut = HotkeyAction::captureScrolling},
      {.id = "captureText", .title = "Capture Text", .symbol = "doc.text.viewfinder", .group = ActionGroup::capture, .keywords = {"ocr", "read text", "recognize", "extract", "clipboard"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::captureText}, .shortcut = HotkeyAction::captureText},
      {.id = "captureBar", .title = "Show Capture Bar", .symbol = "rectangle.topthird.inset.filled", .group = ActionGroup::capture, .keywords = {"toolbar", "all in one", "modes", "buttons"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::captureBar}, .shortcut = HotkeyAction::captureBar},
      {.id = "captureAreaIn3", .title = "Capture Area in 3 Seconds", .symbol = "timer", .group = ActionGroup::capture, .keywords = {"self-timer", "delay", "countdown", "timer"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::selfTimer}},
      {.id = "captureAreaIn5", .title = "Capture Area in 5 Seconds", .symbol = "timer", .group = ActionGroup::capture, .keywords = {"self-timer", "delay", "countdown", "timer"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::selfTimer}},
      {.id = "captureAreaIn10", .title = "Capture Area in 10 Seconds", .symbol = "timer", .group = ActionGroup::capture, .keywords = {"self-timer", "delay", "countdown", "timer"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::selfTimer}},
      {.id = "pixelRuler", .title = "Pixel Ruler", .symbol = "ruler", .group = ActionGroup::capture, .keywords = {"measure", "distance", "size", "spacing", "pixels", "scale", "dimensions", "shottr"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::pixelRuler}, .shortcut = HotkeyAction::pixelRuler},
      {.id = "pickColor", .title = "Pick a Color", .symbol = "eyedropper", .group = ActionGroup::capture, .keywords = {"color picker", "eyedropper", "hex", "rgb", "loupe", "colour"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::colorPicker}, .shortcut = HotkeyAction::pickColor},
      {.id = "pickColorHex", .title = "Pick a Color as HEX", .symbol = "eyedropper.halffull", .group = ActionGroup::capture, .keywords = {"color picker", "hex", "#", "css", "colour"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::colorPicker}},
      {.id = "pickColorRGB", .title = "Pick a Color as RGB", .symbol = "eyedropper.halffull", .group = ActionGroup::capture, .keywords = {"color picker", "rgb", "css", "colour"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::colorPicker}},
      {.id = "pickColorSwiftUI", .title = "Pick a Color as SwiftUI Color", .symbol = "eyedropper.halffull", .group = ActionGroup::capture, .keywords = {"color picker", "swiftui", "swift", "code", "colour"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::colorPicker}, .explanation = "Copies the color as Swift code for apps on Apple's systems, as in Color(red: 0.2, green: 0.4, blue: 0.6)."},
      {.id = "pickColorNSColor", .title = "Pick a Color as NSColor", .symbol = "eyedropper.halffull", .group = ActionGroup::capture, .keywords = {"color picker", "nscolor", "appkit", "code", "colour"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::colorPicker}, .explanation = "Copies the color as code for apps on Apple's computers (AppKit), as in NSColor(srgbRed: 0.2, green: 0.4, blue: 0.6, alpha: 1)."},
      {.id = "editClipboardImage", .title = "Edit Image from Clipboard", .symbol = "doc.on.clipboard", .group = ActionGroup::app, .keywords = {"paste", "annotate", "open image", "editor", "clipboard", "markup"}, .surfaces = captures, .input = ActionInput::nothing, .requirements = {R::openImages, R::clipboardImage}},
      {.id = "toggleCamera", .title = "Show or Hide the Camera in Recordings", .symbol = "web.camera", .group = ActionGroup::recording, .keywords = {"webcam", "camera bubble", "face", "facecam", "video"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "toggleShowClicks", .title = "Show or Hide Clicks in Recordings", .symbol = "cursorarrow.click", .group = ActionGroup::recording, .keywords = {"mouse", "click rings", "highlight", "video"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "toggleShowKeystrokes", .title = "Show or Hide Keystrokes in Recordings", .symbol = "command.square", .group = ActionGroup::recording, .keywords = {"keys", "keyboard", "shortcuts", "keycastr", "video"}, .surfaces = captures, .input = ActionInput::nothing},
      {.id = "trimRecording", .title = "Trim Recording…", .symbol = "scissors", .group = ActionGroup::thisCapture, .keywords = {"cut", "shorten", "start", "end", "video", "clip"}, .surfaces = files, .input = ActionInput::recording, .requirements = {R::trimRecordings}},
      {.id = "exportRecording", .title = "Export Recording…", .symbol = "square.and.arrow.up.on.square", .group = ActionGroup::thisCapture, .keywords = {"gif", "mp4", "720p", "1080p", "60 fps", "preset", "size", "frame rate", "video"}, .surfaces = files, .input = ActionInput::recording},
  };
  // clang-format on
}

// Maps each identifier to its row, for action(id). It keeps pointers rather than copies, which
// works only because the table behind all() is const and never grows, so no row moves in memory. A
// hash map has no useful order: code that depends on the order of the rows must walk all()
// instead.
const std::unordered_map<ActionID, const AppAction*>& byID() {
  // The lambda runs inside the initialiser, so the map can be const and is still complete before
  // it is read. C++ initialises such a static once, even when several threads arrive together.
  // Calling all() in here also settles the lifetimes: the table is finished before the index, and
  // statics are destroyed in reverse order, so the index goes first and its pointers don't outlive
  // the rows.
  static const auto index = [] {
    std::unordered_map<ActionID, const AppAction*> out;
    // `row` must stay a reference, and all() must go on returning one: the address of a copy would
    // dangle as soon as the loop moved on. A second row with the same identifier would still
    // appear in all() and could be found by its slot, but never by its identifier, so identifiers
    // have to be unique for each row to be reachable.
    for (const auto& row : all()) out.emplace(row.id, &row);  // a repeated id keeps its first row
    return out;
  }();
  return index;
}

}  // namespace

// Gives the rows in the order they are written, unfiltered: "commandPalette" is among them
// although it sets `listed` to false, and so are rows whose requirements aren't met at the moment.
// Leaving those out is up to the caller. Rows of one group don't all stand together ("reproSteps"
// of thisCapture comes after "quit" of app), so a list by group must be gathered by the `group`
// field and not by cutting the table into stretches.
const std::vector<AppAction>& all() {
  // Built on the first call, so code that runs before main() can't find it still empty. Building
  // copies every row out of an initialiser list, with its strings and sets, and being static
  // limits that cost to once. It must stay const: the index and both action() lookups point into
  // it, and adding, removing or sorting rows later would leave those pointers dangling or leading
  // to another action.
  static const std::vector<AppAction> table = makeTable();
  return table;
}

// Finds a row by its identifier, or gives null when the table has none, so callers have to check
// before using it. The row belongs to the catalog: it must not be deleted, and the pointer can be
// kept while the program runs. Finding a row doesn't mean that its action can run now, as its
// surfaces, input and requirements are still for the caller to compare with the situation.
const AppAction* action(const ActionID& id) {
  // Both calls of byID() refer to the same static map, which is what makes comparing `it` with
  // end() valid. If byID() returned its map by value, the iterator would belong to a copy already
  // destroyed.
  auto it = byID().find(id);
  return it == byID().end() ? nullptr : it->second;
}

// Finds the row for a hotkey slot, where the first in table order wins. That matters for
// HotkeyAction::recordScreen, which both "recordScreen" and "stopRecording" carry: the lookup
// gives "recordScreen", as it stands first, even while a recording runs. Code that wants the other
// row has to ask for "stopRecording" by its identifier, and swapping the two rows would change the
// answer here.
const AppAction* action(HotkeyAction slot) {
  // A slot's name isn't the identifier of its row: HotkeyAction::sendToAgent leads to
  // "captureAndSend", which needs no input, and not to the row called "sendToAgent", which takes a
  // screenshot and has no slot.
  for (const auto& row : all())
    if (row.shortcut == slot) return &row;
  // Reached for a slot that no row names. A new HotkeyAction value therefore gives null until a
  // row carries it in `shortcut`.
  return nullptr;
}

// Collects the key combinations that rows bring along themselves, by identifier. Rows tied to a
// HotkeyAction through `shortcut` are absent, because they name a slot and no keys: "captureArea"
// has no entry, while "pasteAsMarkdown" has option, command and "v". The map is returned by value,
// so a caller can change it without touching the table.
std::map<ActionID, Hotkey> defaultHotkeys() {
  // An ordered map, so walking the result goes by identifier and not by the order of the rows.
  std::map<ActionID, Hotkey> out;
  // The test covers rows that name no hotkey as well as those for which tableHotkey() gave
  // nothing; reading an empty optional would be undefined behaviour. emplace() keeps the first of
  // two equal identifiers, as the index does, but it counts only rows with a hotkey: if the first
  // such row had none, the second one's hotkey would be listed under an identifier that action(id)
  // resolves to the first.
  for (const auto& row : all())
    if (row.defaultHotkey) out.emplace(row.id, *row.defaultHotkey);
  return out;
}

}  // namespace pictrove::ActionCatalog
