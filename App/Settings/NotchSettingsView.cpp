#include "App/Settings/NotchSettingsView.h"

#include "Platform/DesktopBackend.h"

namespace pictrove {

QuickAccessSettingsView::QuickAccessSettingsView(AppState& state, DesktopBackend& desktop)
    : SettingsForm(state, desktop) {
  setObjectName(QStringLiteral("quickAccessSettings"));
  QFormLayout* cards = section(QString());
  caption(cards, tr("Quick Access shows when General, After capture is set to Show Quick Access."));
  std::vector<std::pair<ScreenCorner, QString>> corners;
  for (ScreenCorner corner : allCases<ScreenCorner>()) corners.emplace_back(corner, tr(std::string(title(corner)).c_str()));
  QComboBox* corner = picker<ScreenCorner>(
      cards, tr("Corner"), [](CapturePreferences& p) -> ScreenCorner& { return p.quickAccessCorner; }, corners);
  const CardWay way = cardWay();
  // Where the desktop places windows itself, the cards go where it puts
  // them, unless it keeps them in the corner for us.
  if (!cardsKeptInPlace()) withheldHere(cards, {corner}, DesktopAbility::windowPlacement);
  if (way == CardWay::notification)
    caption(cards, tr("Here each capture shows as the desktop's notification, with its thumbnail and Copy, Save, "
                      "Edit, Show in Folder and Send to Agent. It doesn't cover your work or take the keyboard, and "
                      "it stays in the desktop's notification list until it closes."));
  else if (way == CardWay::placedByDesktop)
    caption(cards, tr("Here the desktop decides where the thumbnail opens and which windows it shows over; it "
                      "doesn't take the keyboard."));
  std::vector<std::pair<std::int64_t, QString>> times;
  for (std::int64_t seconds : CapturePreferences::autoDismissChoices)
    times.emplace_back(seconds, seconds == 0 ? tr("Never") : tr("%1 seconds").arg(seconds));
  picker<std::int64_t>(cards, tr("Close after"),
                       [](CapturePreferences& p) -> std::int64_t& { return p.quickAccessAutoDismiss; }, times);
  if (way == CardWay::notification)
    caption(cards, tr("Click the notification to open a screenshot in the editor. History keeps every capture with "
                      "the rest of the actions."));
  else
    caption(cards, tr("Hover a thumbnail to copy, save, edit or dismiss it, or drag it into any app or the file "
                      "manager. The timer pauses while the pointer is over it."));

  // No display here reports a notch, so the notch's switch could never be
  // used: it has no section. The stored value stays as it was.
}

}  // namespace pictrove
