#pragma once
// The one persisted settings record, stored as JSON under "preferences.v1".
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Core/Actions/ActionPreferences.h"
#include "Core/Settings/AfterCaptureAction.h"
#include "Core/SendToAgent/AgentPreferences.h"
#include "Core/AI/AIPreferences.h"
#include "Core/Beautify/BeautifyPreferences.h"
#include "Core/Settings/CaptureKind.h"
#include "Core/Settings/CaptureModePreferences.h"
#include "Core/Capture/CleanCapturePreferences.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/Capture/ElementCapturePreferences.h"
#include "Core/Settings/FullScreenScope.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/Settings/ImageFormat.h"
#include "Core/Base/Json.h"
#include "Core/Measure/MeasurePreferences.h"
#include "Core/Settings/PaddingBackground.h"
#include "Core/Settings/SaveFolders.h"
#include "Core/Recording/RecordingPreferences.h"
#include "Core/Base/ScreenCorner.h"
#include "Core/Hotkeys/ShortcutSheetPreferences.h"

namespace pictrove {

struct CapturePreferences {
  std::optional<std::string> saveFolderPath;  // "~" allowed; absent or empty: the desktop's folders
  std::string filenamePattern = "{kind} {date} at {time}";
  ImageFormat imageFormat = ImageFormat::png;
  double imageQuality = 0.9;
  bool saveAutomatically = true;
  bool copyToClipboard = true;
  bool showQuickAccess = true;  // older switch, read only to migrate after-capture actions
  ScreenCorner quickAccessCorner = ScreenCorner::bottomLeft;
  std::int64_t quickAccessAutoDismiss = 0;
  bool windowShadow = true;
  std::int64_t windowPadding = 0;
  PaddingBackground windowPaddingBackground = PaddingBackground::transparent;
  FullScreenScope fullScreenScope = FullScreenScope::pointerDisplay;
  bool showCursorInScreenshots = false;
  bool playSound = false;
  std::map<HotkeyAction, Hotkey> hotkeys = hotkeyActionDefaults();
  bool systemShortcutsReplaced = false;
  RecordingPreferences recording;
  bool keepHistory = true;
  bool hasCompletedOnboarding = false;
  bool useNotch = true;
  AIPreferences ai;
  AgentPreferences agent;
  AfterCaptureAction afterScreenshot = AfterCaptureAction::quickAccess;
  AfterCaptureAction afterRecording = AfterCaptureAction::quickAccess;
  bool closeEditorAfterSaving = true;
  bool confirmEditorDiscard = true;
  std::int64_t historyLimit = 50;
  bool historyUnlimited = false;
  ActionPreferences actions;
  bool beforeAfterPairs = false;
  BeautifyPreferences beautify;
  bool smartPaste = false;
  bool deleteLastCapture = false;
  ElementCapturePreferences elementCapture;
  CleanCapturePreferences cleanCapture;
  ShortcutSheetPreferences shortcutSheet;
  CaptureModePreferences captureModes;
  MeasurePreferences measure;
  bool openImages = true;

  static constexpr std::string_view defaultsKey = "preferences.v1";
  static constexpr std::array<std::int64_t, 6> autoDismissChoices{0, 5, 10, 15, 30, 60};
  static constexpr std::array<std::int64_t, 5> paddingChoices{0, 16, 32, 48, 64};

  friend bool operator==(const CapturePreferences&, const CapturePreferences&) = default;

  // Never fails: no record, a record of the wrong kind or one that is not an
  // object gives the defaults, and the stored value stays untouched.
  static CapturePreferences load(const DefaultsStore& store);
  void save(DefaultsStore& store) const;

  // The folder for saved captures of `kind`: the chosen one for every kind,
  // else the desktop's folder for that kind. A leading "~" always means the
  // running user's home (or "~name", that user's).
  std::filesystem::path saveFolder(const SaveFolders& defaults, CaptureKind kind = CaptureKind::screenshot) const;

  Json toJson() const;
  // Key by key with fallbacks, clamps and migrations; nullopt only when the
  // value is not a JSON object.
  static std::optional<CapturePreferences> fromJson(const Json& v);

  // Feature switches: which optional features, actions and shortcuts are live.
  static const std::set<ActionRequirement>& switchRequirements();
  static const std::set<ActionRequirement>& measureAndOpenRequirements();
  std::set<ActionRequirement> switchesOn() const;
  std::set<ActionRequirement> captureModeRequirementsMet() const;
  std::set<ActionRequirement> measureAndOpenSwitchesOn() const;
  std::set<ActionID> actionsSwitchedOff() const;
  std::set<ActionID> measureAndOpenActionsOff() const;
  std::set<HotkeyAction> measureShortcutsOff() const;
  std::map<ActionID, Hotkey> registeredActionHotkeys() const;
  // The global shortcuts whose action and feature are on: those that fire.
  std::map<HotkeyAction, Hotkey> registeredHotkeys() const;
  bool isSwitchedOn(HotkeyAction action) const;
  // How to turn on a global shortcut that cannot fire; English source text.
  std::optional<std::string> switchReason(HotkeyAction action) const;
};

}  // namespace pictrove
