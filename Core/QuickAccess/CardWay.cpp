/*
 * Picks how a capture's card appears from what the desktop allows, and words it for the settings.
 */
#include "Core/QuickAccess/CardWay.h"

namespace pictrove {

CardWay chooseCardWay(const CardDesktop& desktop) {
  // Either flag is enough for the corner, which wins even where notifications with actions work.
  if (desktop.placesWindows || desktop.keepsWindowsInPlace) return CardWay::corner;
  if (desktop.notificationsWithActions) return CardWay::notification;
  return CardWay::placedByDesktop;
}

std::string cardShows(CardWay way) {
  switch (way) {
    case CardWay::corner: return "a thumbnail shows in the corner";
    case CardWay::notification: return "a notification with its thumbnail shows";
    case CardWay::placedByDesktop: return "a thumbnail shows where the desktop puts it";
  }
  return {};
}

}  // namespace pictrove
