#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/AgentDestination.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// The Send to Agent settings: destinations in menu order, the default one and
// what packs include. Editing operations ignore identifiers not in the list.
struct AgentPreferences {
  std::vector<AgentDestination> destinations = AgentDestination::presets();
  std::optional<Uuid> defaultDestinationID;
  bool includeText = true;
  bool includeRepository = true;
  bool includeBrowserAddress = false;

  // The chosen default, else the first destination; nullopt for an empty list.
  std::optional<AgentDestination> defaultDestination() const;
  std::optional<AgentDestination> destination(const Uuid& id) const;

  // Appends a new destination of `kind`; returns its identifier.
  Uuid add(AgentDestinationKind kind);
  // Inserts a copy right after the destination; nullopt when there is none.
  std::optional<Uuid> duplicate(const Uuid& id);
  void remove(const Uuid& id);
  void move(const Uuid& id, int offset);
  void makeDefault(const Uuid& id);
  void update(const AgentDestination& destination);

  // `base`, or `base` followed by " 2", " 3", ... when a destination has it.
  std::string uniqueName(std::string_view base) const;

  friend bool operator==(const AgentPreferences&, const AgentPreferences&) = default;

  Json toJson() const;
  static std::optional<AgentPreferences> fromJson(const Json& v);
};

}  // namespace pictrove
