/*
 * Builds the tray menu's AI items from the settings and the front entry of the history, and turns
 * a chosen item into a call of the action runner. The entry is copied into the item and passed on
 * from there, so a capture that arrives in the meantime doesn't change what the item acts on.
 */
#include "App/AI/AIMenu.h"

#include <QObject>

#include "App/Palette/PaletteTarget.h"
#include "Core/History/CaptureHistory.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove::AIMenu {

std::vector<Item> items(const CapturePreferences& preferences, const CaptureHistory& history) {
  const AIPreferences& ai = preferences.ai;
  const ActionPreferences& actions = preferences.actions;
  const auto& entries = history.entries;
  std::optional<HistoryEntry> latest;
  if (!entries.empty()) latest = entries.front();

  std::vector<Item> out;
  // Only the front entry counts: after a recording, the screenshot items are gone even when an
  // older screenshot exists.
  if (latest && latest->kind == CaptureKind::screenshot) {
    if (ai.copyText && actions.isOn(ActionID::copyText))
      out.push_back({QObject::tr("Copy Text from Last Capture"), "text.viewfinder", ActionID::copyText, latest});
    if (ai.translate && actions.isOn(ActionID::translate))
      out.push_back({QObject::tr("Translate Last Capture"), "translate", ActionID::translate, latest});
  }
  if (latest && latest->kind == CaptureKind::recording && ai.captions && actions.isOn(ActionID::copyTranscript))
    out.push_back(
        {QObject::tr("Copy Transcript of Last Recording"), "captions.bubble", ActionID::copyTranscript, latest});
  // Search needs no capture, so it is offered with an empty history too.
  if (ai.search && actions.isOn(ActionID::searchCaptures))
    out.push_back({QObject::tr("Search Captures\u2026"), "magnifyingglass", ActionID::searchCaptures, std::nullopt});
  return out;
}

void choose(const Item& item, const std::function<void(const ActionID&, const PaletteTarget&)>& run) {
  PaletteTarget target;
  target.kind = PaletteTarget::Kind::entry;
  target.entry = item.entry;
  target.surface = ActionSurface::menuBar;
  run(item.action, target);
}

}  // namespace pictrove::AIMenu
