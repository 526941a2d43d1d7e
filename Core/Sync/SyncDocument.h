#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Sync/SyncField.h"

namespace pictrove {

// Settings key to the JSON text of its value.
using SyncValues = std::map<std::string, std::string>;

// Settings as independent fields, one per key, merged key by key: the field
// changed last wins. A key never leaves a document; a setting that went away
// locally becomes a removal marker that wins or loses like any other value.
struct SyncDocument {
  std::map<std::string, SyncField> fields;

  // The value of a removed setting: the JSON literal null.
  static constexpr std::string_view removed = "null";
  // The year 1: earlier than any real change, so a field only adopted here
  // loses to any field from another device.
  static constexpr Date distantPast{-63114076800.0 + Date::referenceDateOffset};

  // Every key of either document with the winning field (`a`'s on a full tie).
  static SyncDocument merge(const SyncDocument& a, const SyncDocument& b);

  // Brings the document up to date with this device's `values`. `previous`
  // is the snapshot of values taken after the last stamp or apply: a value
  // that differs from it was changed here and is stamped with `now`; without
  // a snapshot, or when unchanged here, a missing key is adopted with the
  // distant past and a different field from elsewhere is left to stand. A key
  // of the snapshot that is gone from `values` becomes a removal marker when
  // the document still holds the snapshot's value.
  void stamp(const SyncValues& values, const std::optional<SyncValues>& previous, Date now,
             const std::string& device);

  friend bool operator==(const SyncDocument&, const SyncDocument&) = default;

  // {"fields": {key: field, ...}}.
  Json toJson() const;
  // Nullopt unless "fields" is an object of readable fields: one bad field
  // makes the whole document unreadable.
  static std::optional<SyncDocument> fromJson(const Json& v);

  // Compact UTF-8 text, "/" written as "\/"; and its reading.
  std::string text() const;
  static std::optional<SyncDocument> read(std::string_view text);
};

}  // namespace pictrove
