#pragma once
// What an action runs on: the capture of a Quick Access card, a capture of
// the history as the tray menu or the notch shows it, or an editor window.
#include <optional>

#include <QPointer>

#include "App/Capture/CaptureItem.h"
#include "App/Editor/EditorWindowController.h"
#include "Core/Actions/ActionSurface.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

struct PaletteTarget {
  enum class Kind { card, entry, editor };
  Kind kind = Kind::entry;
  // card: a copy made when the subject was; the card may go meanwhile.
  std::optional<CaptureItem> item;
  // entry: none when there is no capture at all.
  std::optional<HistoryEntry> entry;
  ActionSurface surface = ActionSurface::menuBar;
  // editor: gone when its window closed since.
  QPointer<EditorWindowController> editor;

  static PaletteTarget card(CaptureItem item) {
    PaletteTarget t;
    t.kind = Kind::card;
    t.surface = ActionSurface::quickAccess;
    t.item = std::move(item);
    return t;
  }
  static PaletteTarget of(std::optional<HistoryEntry> entry, ActionSurface surface = ActionSurface::menuBar) {
    PaletteTarget t;
    t.kind = Kind::entry;
    t.entry = std::move(entry);
    // Only the notch tray stands apart from the tray menu.
    t.surface = surface == ActionSurface::notchTray ? ActionSurface::notchTray : ActionSurface::menuBar;
    return t;
  }
  static PaletteTarget inEditor(EditorWindowController& controller) {
    PaletteTarget t;
    t.kind = Kind::editor;
    t.surface = ActionSurface::editor;
    t.editor = &controller;
    return t;
  }
};

}  // namespace pictrove
