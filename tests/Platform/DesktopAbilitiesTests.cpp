// The one rule that makes a desktop's table from what its session says, and
// the chooser that reads which desktop it is.
#include <gtest/gtest.h>

#include "Core/Base/Environment.h"
#include "Platform/DesktopAbilities.h"
#include "Platform/DesktopChoice.h"

namespace pictrove {
namespace {

// Names keep the order and spelling of XDG_CURRENT_DESKTOP, while has() ignores case: "KDE" is
// found as "kde".
TEST(DesktopChoice, NamesTheDesktopWhateverTheSessionType) {
  EXPECT_EQ(DesktopChoice::from(environmentOf({"XDG_CURRENT_DESKTOP=ubuntu:GNOME"})).desktop.names,
            (std::vector<std::string>{"ubuntu", "GNOME"}));
  // No XDG_SESSION_TYPE is given here, so WAYLAND_DISPLAY alone settles the kind.
  DesktopChoice plasma = DesktopChoice::from(environmentOf({"XDG_CURRENT_DESKTOP=KDE", "WAYLAND_DISPLAY=wayland-0"}));
  EXPECT_EQ(plasma.kind, DesktopKind::wayland);
  EXPECT_TRUE(plasma.desktop.has("kde"));
  EXPECT_FALSE(plasma.desktop.has("GNOME"));
  EXPECT_TRUE(DesktopChoice::from(environmentOf({})).desktop.names.empty());
  // Empty entries between colons are dropped, so "::sway:" leaves the single name "sway".
  EXPECT_EQ(DesktopNames::parse("::sway:").names, std::vector<std::string>{"sway"});
  // A name is a whole entry, not a part of one.
  EXPECT_FALSE(DesktopNames::parse("GNOME-Flashback").has("GNOME"));
}

// X11 withholds nothing. On Wayland nine abilities are withheld on every desktop tried, while
// padding and the two pointer abilities depend on the desktop's name and on what KWin's screenshot
// service grants.
TEST(DesktopAbilities, EachDesktopWithholdsWhatItsSessionKeepsFromOtherPrograms) {
  using A = DesktopAbility;
  const DesktopAbilities x11 = DesktopAbilities::of({.session = DesktopKind::x11, .names = DesktopNames::parse("GNOME")});
  EXPECT_TRUE(x11.withholds.empty());
  EXPECT_TRUE(x11.withheldShortcuts().empty());
  EXPECT_TRUE(x11.picksWindows());
  // GNOME's top bar shows tray icons only with an extension, on X11 too.
  EXPECT_EQ(x11.tray(), TrayPlace::gnomeTopBar);

  // The three flags say what is withheld, not what is offered: sway's padding = true means that
  // window padding can't be had there. The text is a part of the reason expected for the missing
  // window shadow.
  struct Case {
    const char* desktop;
    KWinStills kwin;
    bool padding, pointerDrawn, pointerLeftOut;
    const char* shadowSays;
  } cases[] = {
      {"GNOME", KWinStills::none, false, true, false, "the desktop's own picker"},
      {"sway", KWinStills::none, true, true, false, "no window picker"},
      {"KDE", KWinStills::granted, false, false, false, "as KWin draws it"},
      {"KDE", KWinStills::refused, false, true, true, "this copy isn't installed"},
      {"KDE", KWinStills::absent, false, true, true, "no screenshot service of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " " + std::to_string(int(c.kwin)));
    const DesktopAbilities table =
        DesktopAbilities::of({.session = DesktopKind::wayland, .names = DesktopNames::parse(c.desktop), .kwin = c.kwin});
    for (A always : {A::windowList, A::pointerPosition, A::globalInput, A::postedInput, A::windowPlacement,
                     A::windowStacking, A::elementPositions, A::cleanCapture, A::windowShadow})
      EXPECT_TRUE(table.withheld(always)) << int(always);
    // withheld() gives the reason as text, or nothing where the ability is there, so has_value()
    // means "kept from us".
    EXPECT_EQ(table.withheld(A::windowPadding).has_value(), c.padding);
    EXPECT_EQ(table.withheld(A::pointerDrawn).has_value(), c.pointerDrawn);
    EXPECT_EQ(table.withheld(A::pointerLeftOut).has_value(), c.pointerLeftOut);
    EXPECT_NE(table.withheld(A::windowShadow)->find(c.shadowSays), std::string::npos) << *table.withheld(A::windowShadow);
    // What the actions' features need, the one list every surface reads.
    for (auto [id, ability] : {std::pair{ActionID::captureScrolling, A::postedInput},
                               std::pair{ActionID::captureElement, A::elementPositions},
                               std::pair{ActionID::toggleShowClicks, A::globalInput},
                               std::pair{ActionID::toggleShowKeystrokes, A::globalInput},
                               std::pair{ActionID::toggleHideNotifications, A::cleanCapture},
                               std::pair{ActionID::toggleHideDesktopIcons, A::cleanCapture},
                               std::pair{ActionID::toggleHideMenuBarIcons, A::cleanCapture}})
      EXPECT_EQ(table.withheld(id), table.withheld(ability)) << id.rawValue;
    // These actions depend on nothing withheld in the five cases, so they must stay without a
    // reason even on the most restricted desktop.
    for (const ActionID& free : {ActionID::captureArea, ActionID::captureWindow, ActionID::toggleCamera,
                                 ActionID::checkForUpdates, ActionID::pixelRuler})
      EXPECT_EQ(table.withheld(free), std::nullopt) << free.rawValue;
    // Only the two captures appear here. The toggles checked above are withheld as actions too,
    // but they are not in the set of shortcuts.
    EXPECT_EQ(table.withheldShortcuts(), (std::set<HotkeyAction>{HotkeyAction::captureElement, HotkeyAction::captureScrolling}));
  }
}

// The rows follow an order of preference. Placing windows gives the corner, and so does a desktop
// that keeps windows in place, even where notifications with actions are offered. Such
// notifications come next, and with none of these the desktop places the card.
TEST(DesktopAbilities, CardsUnderThePointerOnlyWhereACardIsAWindowOfOurs) {
  struct Case {
    CardDesktop cards;
    CardWay way;
  } cases[] = {
      {{.placesWindows = true}, CardWay::corner},
      {{.placesWindows = false, .notificationsWithActions = true, .keepsWindowsInPlace = true}, CardWay::corner},
      {{.placesWindows = false, .notificationsWithActions = true}, CardWay::notification},
      {{.placesWindows = false}, CardWay::placedByDesktop},
  };
  // Only the card fields vary, and no desktop name is given, so the way must come from those
  // fields alone.
  for (const Case& c : cases) {
    const DesktopAbilities table = DesktopAbilities::of({.session = DesktopKind::wayland, .cards = c.cards});
    EXPECT_EQ(table.cardWay(), c.way);
    // A notification is drawn by the desktop, so it is the one way where no card of ours can be
    // under the pointer.
    EXPECT_EQ(table.cardsUnderPointer(), c.way != CardWay::notification);
  }
}

}  // namespace
}  // namespace pictrove
