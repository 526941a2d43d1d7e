/*
 * Works out the state of screen access from the gathered signals and builds the text, steps and
 * buttons of the guide for that state. X11 and Wayland have separate sets of texts: guide() hands
 * Wayland over at once and answers for X11 itself. Both end the first run with the same shortcuts
 * text, which depends on who runs the keys. The steps quote buttons by their titles, so the
 * wording here and in buttonTitle() has to change together.
 */
#include "Core/Capture/PermissionGuide.h"

#include "Core/Base/FilePath.h"
#include "Core/Hotkeys/HotkeyAction.h"

namespace pictrove {

namespace {

// The keys come from the table of defaults; the person's own bindings aren't looked up here.
std::string defaultKeys(HotkeyAction action) { return hotkeyActionDefaults().at(action).display(); }

// "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
  // One part stands alone, two give "a and b", and no parts give an empty string. The test for the
  // first part comes before the one for the last, or a single part would start with " and ".
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

// Every key, but those of the features this desktop withholds.
std::string allSetText(const std::set<HotkeyAction>& withheld) {
  using A = HotkeyAction;
  // This opening is the same on every desktop; `withheld` is checked only for the switched
  // features and captureElement below.
  std::string text = "Pictrove lives in the system tray. Press " + defaultKeys(A::captureArea) + " to capture an area, " +
                     defaultKeys(A::captureWindow) + " for a window, " + defaultKeys(A::captureFullScreen) +
                     " for the whole screen, " + defaultKeys(A::captureSameArea) + " for the same area again, " +
                     defaultKeys(A::recordScreen) + " to record, " + defaultKeys(A::sendToAgent) +
                     " to send an area to your agent and " + defaultKeys(A::showHistory) + " for History. ";
  // What a switch in Settings, Capture turns on.
  static const std::pair<A, const char*> switched[] = {{A::captureScrolling, "scrolling capture"},
                                                        {A::captureText, "Capture Text"},
                                                        {A::captureBar, "the capture bar"},
                                                        {A::pixelRuler, "pixel ruler"},
                                                        {A::pickColor, "color picker"}};
  // Collected before the text goes on, because the wording below depends on whether any of these
  // are left.
  std::vector<std::string> parts;
  for (const auto& [action, name] : switched)
    if (!withheld.count(action)) parts.push_back(defaultKeys(action) + " (" + name + ")");
  if (!withheld.count(A::captureElement)) {
    // Left without a full stop: the next line either ends the sentence or joins the other keys to
    // it. Its "there too" refers to the place in Settings named here.
    text += defaultKeys(A::captureElement) +
            " captures a button or panel once you turn on Element captures in Settings, Capture";
    text += parts.empty() ? ". " : ", and " + listed(parts) + " work once you turn them on there too. ";
  } else if (!parts.empty()) {
    // With captureElement withheld, nothing before this has named the place in Settings, so this
    // sentence does it. When the other features are withheld as well, no sentence is added.
    text += listed(parts) + " work once you turn them on in Settings, Capture. ";
  }
  return text + defaultKeys(A::explainError) +
         " explains an error once you turn on Explain This Error in Settings, AI. You can change these in Settings.";
}

// " Screenshots are saved in ~/Pictures/Screenshots and recordings in …", or
// one folder for both; nothing when the folders aren't known.
std::string whereFilesGo(const SaveFolders& savedIn, std::string_view home) {
  if (savedIn.screenshots.empty()) return {};
  auto shown = [&](const std::filesystem::path& folder) { return FilePath::abbreviatingHome(folder.string(), home); };
  // Both texts begin with a space because they are appended to a finished sentence. Equal folders
  // are named once instead of twice.
  if (savedIn.screenshots == savedIn.recordings) return " Captures are saved in " + shown(savedIn.screenshots) + ".";
  return " Screenshots are saved in " + shown(savedIn.screenshots) + " and recordings in " +
         shown(savedIn.recordings) + ".";
}

// What the welcome says of the shortcuts once it's done: the keys where
// pressing them works, else the commands to bind, never keys that do nothing.
std::string shortcutsText(const PermissionGuide::Shortcuts& shortcuts) {
  // Serves two cases: the desktop hasn't answered, or it runs only actions that have no phrase
  // below.
  const std::string waiting =
      "Pictrove lives in the system tray. Your desktop hasn't said yet which of Pictrove's shortcuts it binds; "
      "Settings, Shortcuts shows their keys once it has.";
  // The order of these tests matters. An open question to the desktop comes first, so no key is
  // promised before the answer is in. Next come the keys the desktop runs. The text with
  // Pictrove's default keys is reached only when neither applies, and the commands to bind only
  // when `work` is false.
  if (shortcuts.work && shortcuts.waiting) return waiting;
  if (shortcuts.work && !shortcuts.runByDesktop.empty()) {
    // Only what the desktop's bindings run has a key.
    static const std::pair<HotkeyAction, const char*> phrases[] = {
        {HotkeyAction::captureArea, "to capture an area"},
        {HotkeyAction::captureWindow, "for a window"},
        {HotkeyAction::captureFullScreen, "for the whole screen"},
        {HotkeyAction::captureSameArea, "for the same area again"},
        {HotkeyAction::recordScreen, "to record"}};
    // The parts follow the order of `phrases`, not of the map. With only captureArea and
    // recordScreen bound, the text reads "press", the first key, "to capture an area and", the
    // second key, "to record".
    std::vector<std::string> parts;
    for (const auto& [action, phrase] : phrases)
      if (auto it = shortcuts.runByDesktop.find(action); it != shortcuts.runByDesktop.end())
        parts.push_back(it->second.display() + " " + phrase);
    // The map can hold actions that aren't in `phrases`; without this the sentence would say
    // "press" and name no key.
    if (parts.empty()) return waiting;
    return "Pictrove lives in the system tray. Your desktop runs its shortcuts: press " + listed(parts) +
           ". History, Send to Agent and the other commands are in Pictrove's menu. You can change the keys in "
           "Settings.";
  }
  if (shortcuts.work) return allSetText(shortcuts.withheld);
  std::string text =
      "Pictrove lives in the system tray. This desktop doesn't let programs take keys for themselves, so the "
      "capture shortcuts work once you bind these commands to keys in its settings:";
  for (const std::string& line : shortcuts.toBind) text += "\n" + line;
  return text + "\nSettings, Shortcuts shows them too.";
}

// The desktop's own question, remembered by its portal, stands for the
// permission; the tray icon needs an extension on GNOME.
PermissionGuide waylandGuide(ScreenRecordingAccess access, bool firstRun, const SaveFolders& savedIn,
                             std::string_view home, const PermissionGuide::Shortcuts& shortcuts,
                             PermissionGuide::Tray where) {
  using Action = PermissionGuide::Action;
  // Used by the guide that asks for access and by the one that ends the welcome; the denied guide
  // leaves it out.
  const std::string tray =
      where == PermissionGuide::Tray::gnomeTopBar
          ? "If no Pictrove icon shows in the top bar (GNOME shows tray icons only with the AppIndicator extension, "
            "gnome-shell-extension-appindicator), open Pictrove again from your applications to reach its menu."
          : "Pictrove's icon is in the panel's system tray; if it doesn't show there, open Pictrove again from your "
            "applications to reach its menu.";
  switch (access) {
    // Both states get the request again: the Wayland guide has no step or button for reopening
    // Pictrove, so grantedNeedsRelaunch has no text of its own here.
    case ScreenRecordingAccess::notAsked:
    case ScreenRecordingAccess::grantedNeedsRelaunch: {
      std::string first = "Click \"Allow Screen Sharing\".";
      // An empty `addedTo` means the button adds no shortcuts, so the step mentions neither adding
      // nor removing them.
      if (!shortcuts.addedTo.empty())
        first += " It also adds Pictrove's capture shortcuts to " + shortcuts.addedTo + "; remove them there (" +
                 shortcuts.removedIn + ") or in Pictrove's Settings, Shortcuts.";
      return {firstRun ? "Welcome to Pictrove" : "Pictrove needs to see your screen",
              // GNOME asks; KDE Plasma's and wlroots' portals let every program
              // take screenshots without a word.
              "On Wayland your desktop decides which programs may take screenshots; some desktops ask you once. "
              "Captures stay on this computer; nothing is uploaded.",
              {first, "If your desktop asks whether Pictrove may take screenshots, choose Allow.", tray},
              {Action::requestAccess}};
    }
    // The action openSystemSettings stands for asking once more here: buttonTitle() names it "Ask
    // Again" on Wayland, the words the first step quotes.
    case ScreenRecordingAccess::denied:
      // The desktop asks only while it remembers no answer: asking again
      // has it forget the one it keeps.
      return {"Screenshots are turned off",
              "Your desktop isn't letting Pictrove take screenshots: it remembers the \"no\" given when it asked.",
              {"Click \"Ask Again\". Pictrove has your desktop forget that answer and ask once more.",
               "Choose Allow when your desktop asks."},
              {Action::openSystemSettings}};
    // Unlike on X11, `firstRun` makes no difference here: the closing text of the welcome is also
    // the help shown later. whereFilesGo() brings its own leading space or is empty, so only the
    // tray text needs one added.
    case ScreenRecordingAccess::granted:
      return {"You're all set", shortcutsText(shortcuts) + whereFilesGo(savedIn, home) + " " + tray, {}, {Action::done}};
  }
  return {};
}

}  // namespace

// The tests go from the strongest evidence to the weakest, and the first that holds decides.
// Comparing captureWorks with true and with false keeps "no test made" apart from both. For
// example, with missingAtLaunch and visible titles but no test capture, the relaunch case is
// passed over, and askedBefore then gives denied.
ScreenRecordingAccess PermissionGuide::access(const ScreenRecordingSignals& signals) {
  if (signals.preflight || signals.captureWorks == true) return ScreenRecordingAccess::granted;
  // Titles of other applications show the permission is on; a failed test
  // capture shows this process cannot use it yet. No test capture is not enough.
  if (signals.missingAtLaunch && signals.otherAppTitlesVisible && signals.captureWorks == false)
    return ScreenRecordingAccess::grantedNeedsRelaunch;
  // Nothing above showed access, so having asked before is read as a refusal; without it the
  // person still has to be asked.
  if (signals.askedBefore) return ScreenRecordingAccess::denied;
  return ScreenRecordingAccess::notAsked;
}

// With preflight set, access() answers granted whatever a test shows. Before the person has been
// asked, no test is made either, so the state stays notAsked until a request has gone out.
bool PermissionGuide::mayVerifyCapture(const ScreenRecordingSignals& signals) {
  return !signals.preflight && signals.askedBefore;
}

PermissionGuide PermissionGuide::guide(ScreenRecordingAccess access, bool firstRun, const SaveFolders& savedIn,
                                       std::string_view home, Desktop desktop, const Shortcuts& shortcuts,
                                       Tray tray) {
  // From here on the texts are for X11 only, and `tray` is no longer used.
  if (desktop == Desktop::wayland) return waylandGuide(access, firstRun, savedIn, home, shortcuts, tray);
  switch (access) {
    // Here `firstRun` changes only the title; the steps and buttons stay the same.
    case ScreenRecordingAccess::notAsked:
      return {firstRun ? "Welcome to Pictrove" : "Pictrove needs to see your screen",
              "To take screenshots and recordings, Pictrove needs to see the screen, and some desktops ask you "
              "first. Captures stay on this computer; nothing is uploaded.",
              {"Click \"Allow Screen Sharing\", or \"Check Again\" once you've allowed it.",
               "Allow Pictrove to share the screen when the desktop asks.",
               "Reopen Pictrove when it says so, or with the button that appears here."},
              {Action::requestAccess, Action::openSystemSettings}};
    // On X11 openSystemSettings is titled "Check Again", which is what the second step quotes;
    // relaunch is the button behind the third.
    case ScreenRecordingAccess::denied:
      // An X server has no permission to grant: a grab fails when the server
      // doesn't trust this client.
      return {"Pictrove can't read the screen",
              "The display server didn't let Pictrove read the screen. X11 desktops have no setting for this: it "
              "happens when Pictrove runs as an untrusted X client (through ssh -X, say) or in a sandbox that hides "
              "the display.",
              {"Start Pictrove from the desktop itself, not through a remote connection or a sandbox.",
               "Click \"Check Again\".", "If captures still fail, reopen Pictrove."},
              {Action::openSystemSettings, Action::relaunch}};
    case ScreenRecordingAccess::grantedNeedsRelaunch:
      return {"Almost there",
              "Screen sharing is now on for Pictrove. The desktop lets the app use it after it opens again, which "
              "takes a second.",
              {"Click \"Reopen Pictrove\". It closes and comes back in the tray.",
               "Take a capture. If the desktop still says no, open Pictrove's Settings > General > Show Permission "
               "Help\u2026"},
              {Action::relaunch}};
    case ScreenRecordingAccess::granted:
      // The welcome ends with the shortcuts and where files go; asked for
      // later, the guide is help about the permission itself.
      if (firstRun) return {"You're all set", shortcutsText(shortcuts) + whereFilesGo(savedIn, home), {}, {Action::done}};
      return {"Pictrove can see your screen",
              "Screen sharing is allowed, so captures and recordings work. If a capture comes out empty or "
              "black, or doesn't start:",
              {"Take a capture with " + defaultKeys(HotkeyAction::captureFullScreen) +
                   " and look at it in History.",
               "If the desktop asks whether Pictrove may share the screen, allow it.",
               "If captures still come out empty, quit Pictrove and open it again."},
              {Action::done}};
  }
  // Each state returns above, so only a value outside the enum gets this empty guide.
  return {};
}

// Passes true for `firstRun`, so a guide shown at launch has the welcome wording. Access that is
// already granted still gives a guide, the "You're all set" one, until onboarding is marked
// complete.
std::optional<PermissionGuide> PermissionGuide::launchGuide(ScreenRecordingAccess access,
                                                            bool hasCompletedOnboarding, const SaveFolders& savedIn,
                                                            std::string_view home, Desktop desktop,
                                                            const Shortcuts& shortcuts, Tray tray) {
  if (hasCompletedOnboarding) return std::nullopt;
  return guide(access, true, savedIn, home, desktop, shortcuts, tray);
}

std::string PermissionGuide::buttonTitle(Action action, Desktop desktop) {
  switch (action) {
    case Action::requestAccess: return "Allow Screen Sharing";
    case Action::openSystemSettings: return desktop == Desktop::wayland ? "Ask Again" : "Check Again";
    case Action::relaunch: return "Reopen Pictrove";
    case Action::done: return "Done";
  }
  return {};
}

}  // namespace pictrove
