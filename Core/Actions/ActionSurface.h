#pragma once
#include <set>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// Where an action can be offered. `menuBar` stands for everywhere away from
// Quick Access, the notch tray and the editor.
enum class ActionSurface { quickAccess, notchTray, editor, menuBar };

template <>
struct EnumTraits<ActionSurface> {
  static constexpr std::array cases{
      EnumCase{ActionSurface::quickAccess, "quickAccess"}, EnumCase{ActionSurface::notchTray, "notchTray"},
      EnumCase{ActionSurface::editor, "editor"}, EnumCase{ActionSurface::menuBar, "menuBar"}};
};

constexpr std::string_view title(ActionSurface surface) {
  switch (surface) {
    case ActionSurface::quickAccess: return "Quick Access";
    case ActionSurface::notchTray: return "Notch";
    case ActionSurface::editor: return "Editor";
    case ActionSurface::menuBar: return "Tray menu";
  }
  return {};
}

// All four surfaces.
inline std::set<ActionSurface> allActionSurfaces() {
  return {ActionSurface::quickAccess, ActionSurface::notchTray, ActionSurface::editor, ActionSurface::menuBar};
}

}  // namespace pictrove
