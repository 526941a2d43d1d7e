#pragma once
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Settings/CapturePreferences.h"
#include "Core/Base/Json.h"
#include "Core/Sync/SyncDocument.h"

// The settings record as sync fields and back, through the record's own JSON:
// each top-level member is one field, each member of a group one field of
// its own ("recording.frameRate"), and the agent destinations a list of ids
// plus one field per destination, so edits on different devices merge one by
// one.
//
// Settings that only make sense on one device, and settings that name
// something to run on this device, never leave it and are never taken from a
// document. A destination's command is likewise always this device's own: a
// destination that arrives from elsewhere keeps the command it has here, or
// has none.
namespace pictrove::PreferenceSync {

// Field keys that stay on this device.
const std::set<std::string, std::less<>>& localOnly();

// Key to value text. Empty when the settings give no JSON object.
SyncValues fields(const CapturePreferences& settings);
SyncValues fieldsOfJson(const Json& settingsJson);

// The settings with the document's fields applied; `settings` unchanged when
// the round trip fails. Removal markers and unreadable fields are not applied.
CapturePreferences apply(const SyncDocument& document, const CapturePreferences& settings);
// The same over the settings JSON; nullopt when `settingsJson` is no object.
std::optional<Json> applyToJson(const SyncDocument& document, const Json& settingsJson);

// The destination objects the document carries: those of its id list in
// order (first occurrence), then destinations saved elsewhere after that list
// was made, earliest first. Nullopt without a readable id list.
std::optional<std::vector<Json>> destinations(const SyncDocument& document);

// Compact JSON text with object members sorted and "/" written as "\/";
// bare scalars allowed. Equal values always give equal bytes.
std::string valueText(const Json& value);

}  // namespace pictrove::PreferenceSync
