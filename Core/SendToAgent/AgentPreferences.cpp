/*
 * Edits, looks up and stores the list of agent destinations and the choice of a default.
 * Destinations are found by identifier through one linear search, and an identifier that matches
 * nothing leaves the list as it is. The default is held as an identifier rather than a position,
 * so reordering does not disturb it. Lookups hand out copies, so a changed destination has to come
 * back through update to take effect.
 */
#include "Core/SendToAgent/AgentPreferences.h"

#include <algorithm>

namespace pictrove {

namespace {

// A template so that const and mutable lists share it: the iterator it returns is writable when
// the list is. A missing identifier gives end(), which callers must test before use.
template <class List>
auto findByID(List& list, const Uuid& id) {
  return std::find_if(list.begin(), list.end(), [&](const AgentDestination& d) { return d.id == id; });
}

}  // namespace

std::optional<AgentDestination> AgentPreferences::defaultDestination() const {
  if (defaultDestinationID) {
    // An identifier that is no longer in the list falls through to the first destination instead
    // of giving nothing.
    if (auto chosen = destination(*defaultDestinationID)) return chosen;
  }
  if (destinations.empty()) return std::nullopt;
  return destinations.front();
}

std::optional<AgentDestination> AgentPreferences::destination(const Uuid& id) const {
  auto it = findByID(destinations, id);
  if (it == destinations.end()) return std::nullopt;
  return *it;
}

std::string AgentPreferences::uniqueName(std::string_view base) const {
  auto taken = [&](const std::string& name) {
    return std::any_of(destinations.begin(), destinations.end(),
                       [&](const AgentDestination& d) { return d.name == name; });
  };
  std::string name(base);
  // With "Codex" and "Codex 2" taken, n = 2 fails and n = 3 gives "Codex 3". The list is finite,
  // so the loop reaches a free name.
  for (int n = 2; taken(name); ++n) name = std::string(base) + " " + std::to_string(n);
  return name;
}

Uuid AgentPreferences::add(AgentDestinationKind kind) {
  AgentDestination d = AgentDestination::make(Uuid::random(), kind, uniqueName(title(kind)));
  if (kind == AgentDestinationKind::customCommand) d.command = AgentDestination::exampleCommand;
  destinations.push_back(d);
  return d.id;
}

std::optional<Uuid> AgentPreferences::duplicate(const Uuid& id) {
  auto it = findByID(destinations, id);
  if (it == destinations.end()) return std::nullopt;
  AgentDestination copy = *it;
  copy.id = Uuid::random();
  // Copying "Codex" gives "Codex copy", and copying it again gives "Codex copy 2".
  copy.name = uniqueName(it->name + " copy");
  destinations.insert(it + 1, copy);
  return copy.id;
}

void AgentPreferences::remove(const Uuid& id) {
  std::erase_if(destinations, [&](const AgentDestination& d) { return d.id == id; });
  // Clears the choice along with the destination, so no stored identifier points at a removed
  // entry.
  if (defaultDestinationID == id) defaultDestinationID.reset();
}

void AgentPreferences::move(const Uuid& id, int offset) {
  auto it = findByID(destinations, id);
  if (it == destinations.end()) return;
  const long from = it - destinations.begin();
  const long last = static_cast<long>(destinations.size()) - 1;
  // Offsets past either end stop there: in a list of three, index 1 with offset 5 goes to index 2.
  const long to = std::clamp(from + static_cast<long>(offset), 0L, last);
  if (to == from) return;
  AgentDestination moving = std::move(*it);
  destinations.erase(it);
  // The index counts in the list already shortened by the erase, which makes it the final
  // position. Moving A by 1 in A, B, C leaves B, C and then gives B, A, C. The largest value
  // equals the shortened size, so it appends.
  destinations.insert(destinations.begin() + to, std::move(moving));
}

void AgentPreferences::makeDefault(const Uuid& id) {
  if (findByID(destinations, id) != destinations.end()) defaultDestinationID = id;
}

void AgentPreferences::update(const AgentDestination& destination) {
  auto it = findByID(destinations, destination.id);
  if (it != destinations.end()) *it = destination;
}

Json AgentPreferences::toJson() const {
  Json j = Json::object();
  json::put(j, "destinations", destinations);
  json::put(j, "defaultDestinationID", defaultDestinationID);
  json::put(j, "includeText", includeText);
  json::put(j, "includeRepository", includeRepository);
  json::put(j, "includeBrowserAddress", includeBrowserAddress);
  return j;
}

std::optional<AgentPreferences> AgentPreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  AgentPreferences p;
  // Destination by destination, so one entry this version cannot read (a
  // kind from a newer one, a hand edit) does not cost the others at the next
  // save. Only a list with nothing readable in it falls back to the presets.
  std::vector<AgentDestination> read;
  // A list stored empty stays empty; p starts out with the presets, which remain when this
  // condition fails.
  if (const Json* list = json::member(v, "destinations"); list && json::readEach(*list, read) &&
                                                           (!read.empty() || list->empty()))
    p.destinations = std::move(read);
  json::field(v, "defaultDestinationID", p.defaultDestinationID);
  json::field(v, "includeText", p.includeText);
  json::field(v, "includeRepository", p.includeRepository);
  json::field(v, "includeBrowserAddress", p.includeBrowserAddress);
  return p;
}

}  // namespace pictrove
