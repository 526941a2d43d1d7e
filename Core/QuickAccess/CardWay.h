#pragma once
// How a new capture's card reaches the person on a desktop: the one rule for
// every session, chosen from what the desktop lets us do.
#include <string>

namespace pictrove {

enum class CardWay {
  // A borderless window above the others, in the corner the settings name.
  corner,
  // The desktop's own notification, with the picture and the card's main
  // actions: where the desktop places windows itself, a card window would
  // open over the person's work and take the focus.
  notification,
  // A card window the desktop places, kept neither above other windows nor
  // focused: where neither of the above can be had.
  placedByDesktop,
};

struct CardDesktop {
  // Our windows go where we put them.
  bool placesWindows = false;
  // A notification server answers that shows pictures and runs actions.
  bool notificationsWithActions = false;
  // The desktop itself keeps a window of ours where we ask, above the
  // others and without the keyboard, though it places the rest.
  bool keepsWindowsInPlace = false;
};

CardWay chooseCardWay(const CardDesktop& desktop);

// What a new capture shows, for the sentence the settings make of the
// after-capture choice: "a thumbnail shows in the corner".
std::string cardShows(CardWay way);

}  // namespace pictrove
