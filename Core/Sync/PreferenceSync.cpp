/*
 * Splits the settings JSON into separate text fields for syncing and folds a document of such
 * fields back into it. Groups become "group.member" keys, and the destination list becomes a list
 * of ids plus one field for each destination. applyToJson reverses this on a copy of the local
 * JSON, taking the rebuilt list from destinations. Keys in localOnly are left out in both
 * directions. apply then decodes the merged JSON and puts this device's own values back.
 */
#include "Core/Sync/PreferenceSync.h"

#include <algorithm>
#include <map>

#include "Core/Base/StoredJsonText.h"

namespace pictrove::PreferenceSync {

namespace {

// The final dot keeps this prefix from matching "agent.destinations", which has an "s" in that
// place.
constexpr std::string_view destinationPrefix = "agent.destination.";
constexpr std::string_view destinationList = "agent.destinations";

bool isLocal(std::string_view key) { return localOnly().count(key) > 0; }

// The "destinations" member is split into destination fields only when it is
// an array of objects.
bool isDestinationArray(const Json& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

// The pointer refers to text inside the destination, so it must not outlive that object. It is
// null when the id is missing or is not a string.
const std::string* stringID(const Json& destination) {
  const Json* id = json::member(destination, "id");
  return id != nullptr && id->is_string() ? &id->get_ref<const std::string&>() : nullptr;
}

// A destination id in one spelling, so "abc…" and "ABC…" name the same one.
std::string canonicalID(const std::string& id) {
  // An id that does not parse as a UUID is compared as it is written.
  auto parsed = Uuid::parse(id);
  return parsed ? parsed->string() : id;
}

// Destinations with ids A and B give the list ["A","B"] under "agent.destinations" and one field
// each under "agent.destination.A" and "agent.destination.B". One without a string id appears in
// neither place.
void addDestinationFields(const Json& list, SyncValues& out) {
  Json ids = Json::array();
  for (const auto& destination : list)
    if (const std::string* id = stringID(destination)) ids.push_back(*id);
  out[std::string(destinationList)] = valueText(ids);
  for (const auto& destination : list)
    if (const std::string* id = stringID(destination)) out[std::string(destinationPrefix) + *id] = valueText(destination);
}

std::optional<Json> parsedValue(const SyncField& field) {
  auto parsed = json::parse(field.value);
  if (!parsed || parsed->is_null()) return std::nullopt;
  return parsed;
}

// The destinations of the document, each with this device's command for the
// same id, or an empty one.
Json withLocalCommands(const std::vector<Json>& arriving, const Json* localList) {
  // Keyed by the canonical id, so a difference in spelling does not lose the command. emplace
  // keeps the first command when two local entries share an id.
  std::map<std::string, Json> localCommands;
  if (localList != nullptr && localList->is_array())
    for (const auto& destination : *localList)
      if (const std::string* id = stringID(destination))
        if (const Json* command = json::member(destination, "command"))
          localCommands.emplace(canonicalID(*id), *command);
  Json out = Json::array();
  for (Json destination : arriving) {
    const std::string* id = stringID(destination);
    auto it = id ? localCommands.find(canonicalID(*id)) : localCommands.end();
    // Assigned in every case, so a command that arrives with the document is overwritten by the
    // local one or by empty text.
    destination["command"] = it == localCommands.end() ? Json("") : it->second;
    out.push_back(std::move(destination));
  }
  return out;
}

}  // namespace

const std::set<std::string, std::less<>>& localOnly() {
  // Holds top-level names, which withhold a whole value or group, and dotted keys, which withhold
  // one member. apply restores these settings one by one, so an entry added here needs a line
  // there as well.
  static const std::set<std::string, std::less<>> keys{
      "saveFolderPath",
      "hasCompletedOnboarding",
      "systemShortcutsReplaced",
      "showQuickAccess",
      // What this device runs: the command-line AI tool and its switch, and
      // the shortcuts run around a recording.
      "ai.commandLineTool",
      "ai.commandLineNames",
      "recording.focusOnShortcut",
      "recording.focusOffShortcut",
  };
  return keys;
}

std::string valueText(const Json& value) { return StoredJsonText::compact(value); }

// Splits one level deep: {"a": {"b": {"c": 1}}} gives the single key "a.b", whose text is the
// whole inner object. JSON that is not an object gives no fields.
SyncValues fieldsOfJson(const Json& settingsJson) {
  SyncValues out;
  if (!settingsJson.is_object()) return out;
  for (const auto& [name, value] : settingsJson.items()) {
    if (isLocal(name)) continue;
    if (!value.is_object()) {
      out[name] = valueText(value);
      continue;
    }
    for (const auto& [member, memberValue] : value.items()) {
      // An empty array passes this test too, so having no destinations is sent as an empty id
      // list.
      if (name == "agent" && member == "destinations" && isDestinationArray(memberValue)) {
        addDestinationFields(memberValue, out);
        continue;
      }
      std::string key = name + "." + member;
      if (!isLocal(key)) out[key] = valueText(memberValue);
    }
  }
  return out;
}

SyncValues fields(const CapturePreferences& settings) { return fieldsOfJson(settings.toJson()); }

// No value means the document has no usable list, and applyToJson then leaves the local
// destinations alone. An empty vector is a real answer and replaces them with none.
std::optional<std::vector<Json>> destinations(const SyncDocument& document) {
  auto list = document.fields.find(std::string(destinationList));
  if (list == document.fields.end()) return std::nullopt;
  auto ids = parsedValue(list->second);
  if (!ids || !ids->is_array() || !std::all_of(ids->begin(), ids->end(), [](const Json& id) { return id.is_string(); }))
    return std::nullopt;

  std::vector<Json> result;
  std::set<std::string, std::less<>> listed;
  for (const auto& idValue : *ids) {
    const auto& id = idValue.get_ref<const std::string&>();
    // The id counts as listed even when its field turns out to be missing or unreadable, so the
    // search for later destinations does not pick it up again. A repeated id is used once, at its
    // first position.
    if (!listed.insert(id).second) continue;
    auto field = document.fields.find(std::string(destinationPrefix) + id);
    if (field == document.fields.end()) continue;
    auto object = parsedValue(field->second);
    if (object && object->is_object()) result.push_back(std::move(*object));
  }

  // Destinations saved elsewhere after this list was made.
  std::vector<const SyncField*> later;
  // The fields are ordered by key, so those with the prefix lie side by side, and the walk can
  // stop at the first key without it.
  for (auto it = document.fields.lower_bound(std::string(destinationPrefix));
       it != document.fields.end() && it->first.compare(0, destinationPrefix.size(), destinationPrefix) == 0; ++it) {
    std::string_view id = std::string_view(it->first).substr(destinationPrefix.size());
    // The time tells a new destination from a removed one. With a list made at time 10, an
    // unlisted destination changed at 12 is added, while one changed at 8 or 10 is left out.
    if (listed.count(id) == 0 && it->second.modifiedAt > list->second.modifiedAt) later.push_back(&it->second);
  }
  // Oldest first, so the newest addition ends up last; equal times stay in key order.
  std::stable_sort(later.begin(), later.end(),
                   [](const SyncField* a, const SyncField* b) { return a->modifiedAt < b->modifiedAt; });
  for (const auto* field : later) {
    auto object = parsedValue(*field);
    if (object && object->is_object()) result.push_back(std::move(*object));
  }
  return result;
}

std::optional<Json> applyToJson(const SyncDocument& document, const Json& settingsJson) {
  if (!settingsJson.is_object()) return std::nullopt;
  Json working = settingsJson;
  std::map<std::string, Json> groups;
  // Copies a group on first use and returns the same copy afterwards, so changes to several
  // members add up and members the document does not name keep their local values. A local value
  // that is not an object is replaced by an empty one. References stay valid as groups are added,
  // because std::map does not move its elements.
  auto groupOverride = [&](const std::string& group) -> Json& {
    auto it = groups.find(group);
    if (it != groups.end()) return it->second;
    const Json* current = json::member(working, group);
    return groups.emplace(group, current && current->is_object() ? *current : Json::object()).first->second;
  };

  for (const auto& [key, field] : document.fields) {
    // The list and its destinations only make sense together, so they are left to the step after
    // this loop.
    if (key == destinationList || key.compare(0, destinationPrefix.size(), destinationPrefix) == 0) continue;
    auto value = parsedValue(field);
    if (!value) continue;  // unreadable, or a removal marker: the local value stays
    // Cut at the first dot; an empty part is dropped.
    auto dot = key.find('.');
    // Only the first dot separates: "a.b.c" is member "b.c" of group "a". Without a dot the whole
    // key is the group and the member is empty.
    std::string group = dot == std::string::npos ? key : key.substr(0, dot);
    std::string member = dot == std::string::npos ? "" : key.substr(dot + 1);
    if (!group.empty() && !member.empty()) {
      if (!isLocal(group) && !isLocal(key)) groupOverride(group)[member] = std::move(*value);
    } else {
      const std::string& part = group.empty() ? member : group;
      if (!part.empty() && !isLocal(part)) working[key] = std::move(*value);
    }
  }

  // The loop skipped the destination keys, so the group copy still holds the local list, which
  // supplies the commands before it is replaced.
  if (auto list = destinations(document)) {
    Json& agent = groupOverride("agent");
    agent["destinations"] = withLocalCommands(*list, json::member(agent, "destinations"));
  }
  for (auto& [group, object] : groups) working[group] = std::move(object);
  return working;
}

CapturePreferences apply(const SyncDocument& document, const CapturePreferences& settings) {
  auto working = applyToJson(document, settings.toJson());
  // Through text, as the record is stored, so the decoder sees what it always sees.
  auto reparsed = working ? json::parse(json::dump(*working)) : std::nullopt;
  auto decoded = reparsed ? CapturePreferences::fromJson(*reparsed) : std::nullopt;
  // If merging, parsing or decoding fails, the local settings come back unchanged instead of
  // partly updated.
  if (!decoded) return settings;
  CapturePreferences result = std::move(*decoded);
  // Whatever the round trip or the decoder's migrations did, these stay this device's.
  result.saveFolderPath = settings.saveFolderPath;
  result.hasCompletedOnboarding = settings.hasCompletedOnboarding;
  result.systemShortcutsReplaced = settings.systemShortcutsReplaced;
  result.showQuickAccess = settings.showQuickAccess;
  result.ai.legacyCommandLineTool = settings.ai.legacyCommandLineTool;
  result.ai.legacyCommandLineNames = settings.ai.legacyCommandLineNames;
  result.recording.focusOnShortcut = settings.recording.focusOnShortcut;
  result.recording.focusOffShortcut = settings.recording.focusOffShortcut;
  return result;
}

}  // namespace pictrove::PreferenceSync
