#include "App/Palette/ActionsInThisBuild.h"

#include <map>

#include <QCoreApplication>

#include "Core/Actions/ActionRules.h"
#include "Platform/DesktopBackend.h"

namespace pictrove::ActionsInThisBuild {

namespace {

// The actions whose feature this build lacks, with the feature's name: none
// at present; a feature taken out for a while goes here.
const std::map<ActionID, const char*>& unbuilt() {
  static const std::map<ActionID, const char*> table{
  };
  return table;
}

ActionAvailability inThisBuild(const ActionID& id, ActionAvailability availability, const DesktopBackend* desktop) {
  if (availability.kind == ActionAvailability::Kind::hidden) return availability;
  if (auto why = missing(id)) return ActionAvailability::disabled(*why);
  if (desktop != nullptr)
    if (auto why = withheldHere(id, *desktop)) return ActionAvailability::disabled(*why);
  return availability;
}

}  // namespace

std::optional<std::string> missing(const ActionID& id) {
  auto it = unbuilt().find(id);
  if (it == unbuilt().end()) return std::nullopt;
  return QCoreApplication::translate("Actions", "%1 isn't available in this build of Pictrove.")
      .arg(QCoreApplication::translate("Actions", it->second))
      .toStdString();
}

std::optional<std::string> withheldHere(const ActionID& id, const DesktopBackend& desktop) {
  // The features that need what a desktop may withhold, as Settings withholds
  // their switches. The camera needs no window at a corner: where the
  // desktop places windows itself it is drawn into the recorded pictures.
  static const std::map<ActionID, DesktopAbility> needs{{ActionID::captureScrolling, DesktopAbility::postedInput},
                                                        {ActionID::captureElement, DesktopAbility::elementPositions},
                                                        {ActionID::toggleShowClicks, DesktopAbility::globalInput},
                                                        {ActionID::toggleShowKeystrokes, DesktopAbility::globalInput}};
  auto it = needs.find(id);
  if (it == needs.end()) return std::nullopt;
  return desktop.withheld(it->second);
}

ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences, const DesktopBackend* desktop) {
  return inThisBuild(row.id, ActionRules::availability(row, context, preferences), desktop);
}

std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations, const DesktopBackend* desktop) {
  std::vector<PaletteItem> out = ActionRules::items(context, preferences, destinations);
  for (PaletteItem& item : out) item.availability = inThisBuild(item.action.id, item.availability, desktop);
  return out;
}

}  // namespace pictrove::ActionsInThisBuild
