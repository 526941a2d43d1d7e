/*
 * Decides which windows a display capture leaves out. plan() walks the window list once and asks
 * leftOut() about each window, which tests the owner, the layer and, for panels, the position on
 * the display. bundleID() translates X11 window classes into the same owner identifiers that those
 * tests compare against.
 */
#include "Core/Capture/CleanCaptureFilter.h"

#include <algorithm>

#include "Core/Base/Unicode.h"

namespace pictrove::CleanCaptureFilter {

// A window counts when it sits on the status item layer, touches the display and lies wholly
// within menuBarDepth of one edge. On a display starting at y 0, a frame from 0 to 28 passes the
// top test and one from 0 to 70 fails it. The one point of slack admits frames that stick out
// slightly past the edge.
bool isMenuBarItem(const ShareableWindowInfo& window, const Rect& display) {
  if (window.layer != statusItemLayer || !window.frame.intersects(display)) return false;
  const Rect& f = window.frame;
  // Linux desktops put their panels on any edge, not only the top.
  return (f.minY() >= display.minY() - 1 && f.maxY() <= display.minY() + menuBarDepth) ||
         (f.maxY() <= display.maxY() + 1 && f.minY() >= display.maxY() - menuBarDepth) ||
         (f.minX() >= display.minX() - 1 && f.maxX() <= display.minX() + menuBarDepth) ||
         (f.maxX() <= display.maxX() + 1 && f.minX() >= display.maxX() - menuBarDepth);
}

namespace {

bool ownedBy(const ShareableWindowInfo& window, std::string_view bundle) {
  return window.bundleID && *window.bundleID == bundle;
}

// Both owner and title must match, since other items can share the owner. A window without a title
// is compared as empty text.
bool isClock(const ShareableWindowInfo& window) {
  std::string_view title = window.title ? std::string_view(*window.title) : std::string_view();
  return ownedBy(window, controlCenterBundleID) &&
         std::find(clockTitles.begin(), clockTitles.end(), title) != clockTitles.end();
}

// The rules run in order and the first that applies decides. The menu bar mode matters only for
// windows that none of the earlier rules removed.
bool leftOut(const ShareableWindowInfo& w, const CleanCapturePreferences& preferences, std::int32_t ownPID,
             const Rect& display, MenuBarCleanup menuBar) {
  // Our own windows never appear, whatever the settings say.
  if (w.ownerPID == ownPID) return true;
  // Only layers from zero up count here, so a window of this owner below zero stays unless a later
  // rule removes it.
  if (preferences.hideNotifications && ownedBy(w, notificationCenterBundleID) && w.layer >= 0) return true;
  // The desktop layer only; the file manager's ordinary windows stay.
  if (preferences.hideDesktopIcons && ownedBy(w, finderBundleID) && w.layer < 0) return true;
  // From here on only panels are left; ordinary windows stay in the image.
  if (!isMenuBarItem(w, display)) return false;
  switch (menuBar) {
    case MenuBarCleanup::keep: return false;
    case MenuBarCleanup::hideClock: return isClock(w);
    // Both modes drop every panel on this display. They differ only in includesMenuBar, which
    // plan() sets.
    case MenuBarCleanup::hideIcons:
    case MenuBarCleanup::hideMenuBar: return true;
  }
  // Every case above returns, so this is reached only by a value that matches none of them, and
  // the window then stays.
  return false;
}

}  // namespace

Plan plan(const std::vector<ShareableWindowInfo>& windows, const CleanCapturePreferences& preferences,
          std::int32_t ownPID, const Rect& display, bool fullScreen) {
  // The menu bar is only cleaned in full-screen captures.
  MenuBarCleanup menuBar = fullScreen ? preferences.menuBar : MenuBarCleanup::keep;
  Plan out;
  for (const auto& w : windows)
    if (leftOut(w, preferences, ownPID, display, menuBar)) out.excluded.push_back(w.id);
  // Uses the effective mode, so a capture that is not full screen reports the menu bar as included
  // even when the setting is hideMenuBar.
  out.includesMenuBar = menuBar != MenuBarCleanup::hideMenuBar;
  return out;
}

namespace {

struct ClassRow {
  std::string_view windowClass, bundle;
};

// Keys must be in lower case, because bundleID() lowers only its argument before comparing for
// equality.
constexpr ClassRow windowClasses[] = {
    {"dunst", notificationCenterBundleID},
    {"xfce4-notifyd", notificationCenterBundleID},
    {"notify-osd", notificationCenterBundleID},
    {"notification-daemon", notificationCenterBundleID},
    {"mate-notification-daemon", notificationCenterBundleID},
    {"lxqt-notificationd", notificationCenterBundleID},
    {"deadd-notification-center", notificationCenterBundleID},
    {"xfdesktop", finderBundleID},
    {"nautilus", finderBundleID},
    {"nautilus-desktop", finderBundleID},
    {"caja", finderBundleID},
    {"nemo", finderBundleID},
    {"nemo-desktop", finderBundleID},
    {"pcmanfm", finderBundleID},
    {"pcmanfm-qt", finderBundleID},
    {"spacefm", finderBundleID},
};

}  // namespace

std::optional<std::string> bundleID(std::string_view windowClass) {
  std::string key = Unicode::lowercased(windowClass);
  for (const auto& row : windowClasses)
    if (row.windowClass == key) return std::string(row.bundle);
  return std::nullopt;
}

}  // namespace pictrove::CleanCaptureFilter
