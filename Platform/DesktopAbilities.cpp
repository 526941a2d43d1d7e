/*
 * Works out which features the current desktop withholds and keeps, for each, the sentence that
 * tells the person why. `of` copies the session facts into a table, and on Wayland asks
 * `waylandWithholds` about the abilities one by one, storing a sentence only where it gets one.
 * The `withheld` overloads then look answers up in that table: a hotkey action leads to its
 * catalogue row, the row's id to the ability it needs through `need`, and the ability to its
 * sentence. The table is a snapshot, so facts learnt later show only in one made anew by `of`.
 */
#include "Platform/DesktopAbilities.h"

#include "Core/Actions/ActionCatalog.h"

namespace pictrove {

namespace {

// Why Plasma's stills come from its portal, said before what that costs.
std::string portalWhy(KWinStills kwin) {
  // Both sentences end in a space because callers put their own sentence straight after them.
  if (kwin == KWinStills::absent)
    return "This KWin has no screenshot service of its own, so Pictrove's screenshots go through Plasma's "
           "screenshot portal. ";
  if (kwin == KWinStills::refused)
    return "KWin takes screenshots itself only for an installed Pictrove, whose launcher entry names KWin's "
           "screenshot service; this copy isn't installed, so its screenshots go through Plasma's screenshot "
           "portal. ";
  // Empty for none, unknown and granted, so while KWin hasn't answered the caller's sentence
  // stands alone, without a reason for using the portal.
  return {};
}

// Gives the sentence why, or nothing where the ability is there. It reads the names and session
// from `table`, so both must be filled in before the call, and it takes for granted that the
// session is Wayland.
std::optional<std::string> waylandWithholds(DesktopAbility ability, const DesktopAbilities& table, KWinStills kwin) {
  const bool plasma = table.plasma();
  // Plasma's stills from KWin itself.
  const bool kwinShots = plasma && kwin == KWinStills::granted;
  switch (ability) {
    case DesktopAbility::windowList:
      return "A Wayland desktop doesn't tell other programs which windows are open or where they are.";
    case DesktopAbility::pointerPosition:
      return "A Wayland desktop doesn't tell other programs where the pointer is.";
    case DesktopAbility::pointerDrawn:
      // KWin draws it in itself, where it is.
      if (kwinShots) return std::nullopt;
      return "A Wayland desktop doesn't tell other programs where the pointer is.";
    case DesktopAbility::globalInput:
      return "A Wayland desktop doesn't let other programs see clicks and key presses meant for other windows.";
    case DesktopAbility::postedInput:
      return "A Wayland desktop doesn't let other programs scroll or type for you.";
    // Placement and stacking are withheld on Wayland whatever the desktop is called; only the
    // pointer, shadow and padding answers below and above depend on it.
    case DesktopAbility::windowPlacement:
      return "A Wayland desktop places windows itself, so Pictrove can't put them at a corner of the screen.";
    case DesktopAbility::windowStacking:
      return "A Wayland desktop decides how windows stack, so Pictrove can't keep a copy of the wallpaper under the "
             "other windows to hide the desktop icons.";
    case DesktopAbility::elementPositions:
      return "On a Wayland desktop, accessibility doesn't say where buttons and panels are on the screen.";
    case DesktopAbility::cleanCapture:
      return "A Wayland desktop's screenshot shows the screen as it is, so windows can't be left out of it.";
    case DesktopAbility::windowShadow:
      // Plasma's screenshot portal takes no mode to open in: its dialog opens
      // on the full screen, and these are its own steps to a window.
      if (kwinShots)
        return "Here Capture Window takes the active window as KWin draws it, with its frame, so Pictrove can't "
               "keep or drop its shadow.";
      // Has to come before the picksWindows() test, which is also true on Plasma and would
      // describe a picker that takes the window directly instead of the portal dialog's steps.
      if (plasma)
        return portalWhy(kwin) +
               "Here Capture Window opens KDE Plasma's own screenshot dialog, which can't be opened on a window: "
               "choose Active Window as its Area, press Take, click the window, then Save. Plasma takes the window "
               "as it draws it, so Pictrove can't keep or drop its shadow.";
      if (table.picksWindows())
        return "Here the desktop's own picker takes the window as it draws it, so Pictrove can't keep or drop its "
               "shadow.";
      return "This desktop has no window picker for other programs: Capture Window takes an area you drag over the "
             "window, without its shadow.";
    case DesktopAbility::windowPadding:
      // With a Wayland session this holds for GNOME and Plasma alone, so on sway, for example, the
      // padding is withheld.
      if (table.picksWindows()) return std::nullopt;
      return "This desktop has no window picker for other programs, so Capture Window takes an area you drag and "
             "adds no padding around it.";
    case DesktopAbility::pointerLeftOut:
      // Withheld only on Plasma without KWin's grant, which includes the time before KWin has
      // answered.
      if (!plasma || kwinShots) return std::nullopt;
      return portalWhy(kwin) +
             "Plasma's screenshot portal always draws the pointer in, whatever this setting says; for a window "
             "capture, untick \"Include cursor pointer\" in its dialog.";
  }
  // Each enumerator returns inside the switch. An ability added without a case would end up here
  // and count as available.
  return std::nullopt;
}

// What each catalogue action's feature needs of the desktop; every other
// action needs nothing a desktop withholds. The camera needs no window at a
// corner: where the desktop places windows itself it is drawn into the
// recorded pictures.
std::optional<DesktopAbility> need(const ActionID& id) {
  using ID = ActionID;
  if (id == ID::captureScrolling) return DesktopAbility::postedInput;
  if (id == ID::captureElement) return DesktopAbility::elementPositions;
  if (id == ID::toggleShowClicks || id == ID::toggleShowKeystrokes) return DesktopAbility::globalInput;
  // Hiding the desktop icons is tied to cleanCapture here, not to windowStacking, so that one
  // entry decides all three toggles.
  if (id == ID::toggleHideNotifications || id == ID::toggleHideDesktopIcons || id == ID::toggleHideMenuBarIcons)
    return DesktopAbility::cleanCapture;
  return std::nullopt;
}

}  // namespace

DesktopAbilities DesktopAbilities::of(const DesktopFacts& facts) {
  // The names and session go in before the loop, because plasma() and picksWindows() are asked of
  // this half-built table. On Wayland, sway ends with 11 of the 12 abilities withheld (all but
  // pointerLeftOut), and Plasma with KWin's grant with 9, as pointerDrawn, pointerLeftOut and
  // windowPadding stay available.
  DesktopAbilities table;
  table.session = facts.session;
  table.names = facts.names;
  table.shortcuts = facts.shortcuts;
  table.cards = facts.cards;
  // An X server lets every program see and do what any other can.
  if (facts.session == DesktopKind::wayland)
    for (DesktopAbility ability : {DesktopAbility::windowList, DesktopAbility::pointerPosition,
                                   DesktopAbility::globalInput, DesktopAbility::postedInput,
                                   DesktopAbility::windowPlacement, DesktopAbility::windowStacking,
                                   DesktopAbility::elementPositions, DesktopAbility::cleanCapture,
                                   DesktopAbility::pointerLeftOut, DesktopAbility::pointerDrawn,
                                   DesktopAbility::windowShadow, DesktopAbility::windowPadding})
      if (auto why = waylandWithholds(ability, table, facts.kwin)) table.withholds.emplace(ability, *why);
  return table;
}

bool DesktopAbilities::picksWindows() const { return session == DesktopKind::x11 || gnome() || plasma(); }

std::optional<std::string> DesktopAbilities::withheld(DesktopAbility ability) const {
  auto it = withholds.find(ability);
  // No entry means the feature is available, so an X11 table, whose map stays empty, withholds
  // nothing.
  if (it == withholds.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> DesktopAbilities::withheld(const ActionID& action) const {
  std::optional<DesktopAbility> ability = need(action);
  return ability ? withheld(*ability) : std::nullopt;
}

std::optional<std::string> DesktopAbilities::withheld(HotkeyAction action) const {
  // An action without a catalogue row counts as available.
  const AppAction* row = ActionCatalog::action(action);
  return row != nullptr ? withheld(row->id) : std::nullopt;
}

std::set<HotkeyAction> DesktopAbilities::withheldShortcuts() const {
  std::set<HotkeyAction> out;
  for (HotkeyAction action : allCases<HotkeyAction>())
    if (withheld(action)) out.insert(action);
  return out;
}

}  // namespace pictrove
