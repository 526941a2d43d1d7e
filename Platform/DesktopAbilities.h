#pragma once
// What this desktop can do, as one table that Settings, the palette, the
// tray and its window, the welcome and the guide, the cheat sheet and the key
// binder all read: the features it withholds with the sentence why, how
// global shortcuts reach us, how a card shows and where the tray icon is.
// One rule makes it (`of`), from what the chooser read of the session and what
// the session's backend has learnt since; nothing else decides it.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Core/Actions/ActionID.h"
#include "Core/Base/DesktopNames.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Core/QuickAccess/CardWay.h"
#include "Platform/DesktopChoice.h"

namespace pictrove {

// What a feature may need that a desktop can withhold.
enum class DesktopAbility {
  windowList,        // other programs' windows, their places and the one in front
  pointerPosition,   // where the pointer is over other programs' windows
  globalInput,       // clicks and key presses that go to other programs
  postedInput,       // scrolling and typing for the person
  windowPlacement,   // our windows at a place of our choosing
  windowStacking,    // a window of ours kept below every other one
  elementPositions,  // where accessibility's elements are on the screen
  cleanCapture,      // a still that leaves chosen windows out
  pointerLeftOut,    // a still without the pointer in it
  pointerDrawn,      // a still with the pointer drawn in where it is
  windowShadow,      // a window capture with or without its shadow, as asked
  windowPadding,     // a window capture taken by itself, with padding around it
};

// How global shortcuts reach Pictrove here.
enum class ShortcutWay {
  taken,            // the hot key backend takes them
  desktopBindings,  // the desktop's key bindings run them, once added to its settings
  byHand,           // the person binds the launcher's commands themselves
};

// Whether KWin takes Pictrove's stills itself (Plasma): not yet answered,
// granted, refused to this copy, or without such a service.
enum class KWinStills { none, unknown, granted, refused, absent };

// Where the tray icon shows: in the panel's tray, or in GNOME's top bar only
// with an extension.
enum class TrayPlace { panel, gnomeTopBar };

// What the session is and has told since start.
struct DesktopFacts {
  DesktopKind session = DesktopKind::x11;
  DesktopNames names;
  ShortcutWay shortcuts = ShortcutWay::taken;
  KWinStills kwin = KWinStills::none;
  CardDesktop cards{.placesWindows = true};
};

struct DesktopAbilities {
  DesktopKind session = DesktopKind::x11;
  DesktopNames names;
  // The features withheld here, each with the one sentence saying why.
  std::map<DesktopAbility, std::string> withholds;
  ShortcutWay shortcuts = ShortcutWay::taken;
  CardDesktop cards{.placesWindows = true};

  // The table of a real session.
  static DesktopAbilities of(const DesktopFacts& facts);

  bool gnome() const { return names.has("GNOME"); }
  bool plasma() const { return names.has("KDE"); }
  bool sway() const { return names.has("sway"); }
  // Whether other programs' windows can be picked: ours on X11, the
  // desktop's own picker on Wayland (GNOME's and Plasma's).
  bool picksWindows() const;

  std::optional<std::string> withheld(DesktopAbility ability) const;
  // Why a catalogue action's feature can't run here (Scrolling Capture on
  // Wayland); none where it can. The one list of what each action needs.
  std::optional<std::string> withheld(const ActionID& action) const;
  // The same for a global shortcut's action.
  std::optional<std::string> withheld(HotkeyAction action) const;
  // The global shortcuts whose feature this desktop withholds.
  std::set<HotkeyAction> withheldShortcuts() const;

  CardWay cardWay() const { return chooseCardWay(cards); }
  // Whether a card is a window of ours the pointer can rest on, for the
  // palette's key over it; not where the desktop's notification stands for it.
  bool cardsUnderPointer() const { return cardWay() != CardWay::notification; }
  TrayPlace tray() const { return gnome() ? TrayPlace::gnomeTopBar : TrayPlace::panel; }
};

}  // namespace pictrove
