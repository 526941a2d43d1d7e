#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Actions/ActionAvailability.h"
#include "Core/Actions/AppAction.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// One row of the command palette.
struct PaletteItem {
  AppAction action;
  std::string title;
  std::vector<std::string> keywords;
  std::optional<Uuid> destination;  // the Send to Agent destination of an expanded row
  ActionAvailability availability;

  // The action identifier, with ":" and the destination's UUID for an
  // expanded row. The palette recents keep this key.
  std::string id() const {
    return destination ? action.id.rawValue + ":" + destination->string() : action.id.rawValue;
  }

  // The keywords and the catalogue row are not compared.
  friend bool operator==(const PaletteItem& a, const PaletteItem& b) {
    return a.id() == b.id() && a.title == b.title && a.availability == b.availability;
  }
};

}  // namespace pictrove
