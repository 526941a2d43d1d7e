/*
 * Turns a settings place into the command that opens it and into the text that describes it. For
 * the command, the session's desktop names pick a row of a fixed table, the place picks the words
 * in that row, and the program is then looked up on PATH. The text comes from the place alone, so
 * it can exist where no command does. Nothing is started here; callers run the argv.
 */
#include "SibraKit/SibraSettingsLink/SibraSettingsLink.h"

#include <algorithm>
#include <cctype>

#include "Core/Base/ProgramSearch.h"

namespace pictrove::SibraSettingsLink {

namespace {

using Kind = SettingsDestination::Kind;

// The three places every desktop here has.
struct Panels {
  // Each entry is a full argv with the program first, and must never be empty: command() takes
  // front() without asking.
  std::vector<std::string> keyboardShortcuts, accessibility, notifications;
};

struct DesktopSettings {
  std::vector<std::string_view> desktops;  // the names a session gives the desktop
  Panels panels;
};

// Built on first use and kept until the program ends, so panelsFor may hand out pointers into it.
const std::vector<DesktopSettings>& desktopSettings() {
  static const std::vector<DesktopSettings> table{
      {{"gnome", "unity", "ubuntu"},
       {{"gnome-control-center", "keyboard"},
        {"gnome-control-center", "universal-access"},
        {"gnome-control-center", "notifications"}}},
      {{"x-cinnamon", "cinnamon"},
       {{"cinnamon-settings", "keyboard"},
        {"cinnamon-settings", "universal-access"},
        {"cinnamon-settings", "notifications"}}},
      {{"budgie"},
       {{"budgie-control-center", "keyboard"},
        {"budgie-control-center", "universal-access"},
        {"budgie-control-center", "notifications"}}},
      {{"kde"},
       {{"systemsettings", "kcm_keys"}, {"systemsettings", "kcm_access"}, {"systemsettings", "kcm_notifications"}}},
      {{"xfce"},
       {{"xfce4-keyboard-settings"}, {"xfce4-accessibility-settings"}, {"xfce4-notifyd-config"}}},
      {{"mate"},
       {{"mate-keybinding-properties"}, {"mate-at-properties"}, {"mate-notification-properties"}}},
  };
  return table;
}

// The session's names are the outer loop, so their order beats the table's: "budgie" then "GNOME"
// gives budgie-control-center, although the gnome row comes first in the table.
const Panels* panelsFor(const DesktopNames& current) {
  // Most specific first: "ubuntu:GNOME".
  for (const std::string& name : current.names)
    for (const DesktopSettings& desktop : desktopSettings())
      for (std::string_view known : desktop.desktops)
        if (DesktopNames{{name}}.has(known)) return &desktop.panels;
  return nullptr;
}

std::optional<std::string> onPath(const std::string& program, const Environment& environment) {
  return ProgramSearch::find(program, environment("PATH").value_or(""));
}

}  // namespace

std::optional<std::vector<std::string>> command(const SettingsDestination& destination, const DesktopNames& desktop,
                                                const Environment& environment) {
  const Panels* panels = panelsFor(desktop);
  if (panels == nullptr) return std::nullopt;
  const std::vector<std::string>* words = nullptr;
  switch (destination.kind) {
    case Kind::keyboardShortcuts: words = &panels->keyboardShortcuts; break;
    case Kind::accessibility: words = &panels->accessibility; break;
    case Kind::notifications: words = &panels->notifications; break;
    default: return std::nullopt;
  }
  // A known desktop isn't enough, since its settings program may not be installed.
  auto program = onPath(words->front(), environment);
  if (!program) return std::nullopt;
  std::vector<std::string> argv = *words;
  // Only the program's word is replaced by what the search found; an argument such as "keyboard"
  // stays as the table has it.
  argv.front() = *program;
  return argv;
}

std::optional<std::string> path(const SettingsDestination& destination, std::string_view appName) {
  switch (destination.kind) {
    case Kind::keyboardShortcuts: return "Settings → Keyboard → Keyboard Shortcuts";
    case Kind::accessibility: return "Settings → Accessibility";
    case Kind::notifications: return "Settings → Notifications → " + std::string(appName);
    case Kind::other: return destination.path;
    default: return std::nullopt;
  }
}

}  // namespace pictrove::SibraSettingsLink
