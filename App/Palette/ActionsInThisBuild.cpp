/*
 * Lays what this build and this desktop can't do over the catalogue's availability, for one action
 * or for the palette's whole list. Both ways in take the answer of ActionRules first and pass it
 * through the same helper, so a key press and a palette row get the same verdict for the same
 * input.
 */
#include "App/Palette/ActionsInThisBuild.h"

#include <map>

#include <QCoreApplication>

#include "Core/Actions/ActionRules.h"

namespace pictrove::ActionsInThisBuild {

namespace {

// The actions whose feature this build lacks, with the feature's name: none
// at present; a feature taken out for a while goes here.
const std::map<ActionID, const char*>& unbuilt() {
  static const std::map<ActionID, const char*> table{
  };
  return table;
}

ActionAvailability inThisBuild(const ActionID& id, ActionAvailability availability, const NotHere& notHere) {
  // Hidden comes first, so an action the catalogue hides never comes back as a disabled row.
  if (availability.kind == ActionAvailability::Kind::hidden) return availability;
  // A missing feature is asked before notHere, and either reason replaces one the catalogue gave
  // for a row already disabled.
  if (auto why = missing(id)) return ActionAvailability::disabled(*why);
  if (notHere)
    if (auto why = notHere(id)) return ActionAvailability::disabled(*why);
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

ActionAvailability availability(const AppAction& row, const ActionContext& context,
                                const ActionPreferences& preferences, const NotHere& notHere) {
  return inThisBuild(row.id, ActionRules::availability(row, context, preferences), notHere);
}

std::vector<PaletteItem> items(const ActionContext& context, const ActionPreferences& preferences,
                               const std::vector<AgentDestination>& destinations, const NotHere& notHere) {
  std::vector<PaletteItem> out = ActionRules::items(context, preferences, destinations);
  for (PaletteItem& item : out) item.availability = inThisBuild(item.action.id, item.availability, notHere);
  return out;
}

}  // namespace pictrove::ActionsInThisBuild
