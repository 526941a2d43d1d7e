#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Base/Json.h"
#include "Core/Base/Uuid.h"
#include "Core/Sync/SyncDocument.h"
#include "Core/Sync/SyncedCapture.h"

namespace pictrove {

// What sync remembers between runs ("State.json"). Dates as seconds since
// 2001, bytes as Base64; the capture maps as arrays alternating the id and
// the record.
struct SyncLocalState {
  SyncDocument document;
  std::optional<SyncValues> lastFields;
  std::map<Uuid, SyncedCapture> published;
  std::map<Uuid, SyncedCapture> remote;
  std::optional<std::string> changeToken;
  std::optional<std::vector<std::string>> unpublished;
  std::optional<Date> lastSync;
  bool zoneReady = false;

  friend bool operator==(const SyncLocalState&, const SyncLocalState&) = default;

  Json toJson() const;
  // Nullopt when a required member ("document", "published", "remote",
  // "zoneReady") is missing or any member has the wrong form.
  static std::optional<SyncLocalState> fromJson(const Json& v);

  // The record tags of the last complete listing, kept as the change token:
  // file name to tag.
  using Tags = std::map<std::string, std::string>;
  Tags tags() const;
  void setTags(const Tags& tags);
};

}  // namespace pictrove
