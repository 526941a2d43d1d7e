#pragma once
// A reviewable plan that brings another screenshot tool's preferences into
// the settings record. Pure: the caller reads the other tool's preference
// values and answers the machine questions.
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Settings/AfterCaptureAction.h"
#include "Core/Settings/CapturePreferences.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Import/PropertyList.h"

namespace pictrove::CleanShotImport {

inline constexpr std::array<std::string_view, 3> bundleIDs{"pl.maketheweb.cleanshotx", "com.getcleanshot.app",
                                                           "com.getcleanshot.app-setapp"};

// One row the user can accept or refuse.
struct Change {
  std::string id;     // what the row changes: "saveFolder", "hotkey.captureArea", ...
  std::string title;  // English source text
  std::string from;   // the current value as the user sees it
  std::string to;     // the imported value as the user sees it

  friend bool operator==(const Change&, const Change&) = default;
};

struct Plan {
  std::vector<Change> changes;
  std::vector<std::string> notes;  // what is not imported, and why
  CapturePreferences imported;     // the current settings with every change made

  bool isEmpty() const { return changes.empty(); }

  // `settings` with the accepted changes taken from `imported`; then every
  // action shortcut that a resulting global shortcut uses is dropped.
  CapturePreferences apply(const std::set<std::string>& accepted, CapturePreferences settings) const;

  friend bool operator==(const Plan&, const Plan&) = default;
};

// `values` are the other tool's preferences by key. `folderExists` tells
// whether a folder path exists; `home` is the user's home folder path, which
// also stands for a leading "~" in the other tool's save path; `saveFolders`
// are where captures go when no folder was chosen.
Plan plan(const PropertyList::Dictionary& values, const CapturePreferences& current,
          const std::function<bool(const std::string&)>& folderExists, bool systemScreenshotShortcutsOff,
          std::string_view home, const SaveFolders& saveFolders);

// A shortcut from JSON text, property-list data (a keyed archive included) or
// a key-code dictionary; nothing for absent values and anything else.
std::optional<Hotkey> shortcut(const PropertyList* value);

// The global action a shortcut key of the other tool stands for.
std::optional<HotkeyAction> hotkeyAction(std::string_view key);

// An after-capture choice from text, a list of texts or a dictionary of flags.
std::optional<AfterCaptureAction> afterCaptureAction(const PropertyList& value);

std::optional<ImageFormat> imageFormat(std::string_view text);

// Whether every brace of a file-name template encloses one of our tokens, and
// it has no "%" codes.
bool usesOnlyKnownTokens(std::string_view fileNameTemplate);

}  // namespace pictrove::CleanShotImport
