/*
 * Saves and restores the sync state as one JSON object, and packs the listing's tags into the
 * change token. Reading is all or nothing: the state is filled step by step but handed out only
 * after every member present has been read. Optional members are left out when unset, and on
 * reading an absent one and a null one both mean unset.
 */
#include "Core/Sync/SyncLocalState.h"

#include "Core/Base/Base64.h"
#include "Core/Sync/SyncDates.h"

namespace pictrove {

namespace {

// Two captures give four elements: id, record, id, record, in the map's id order.
Json capturesJson(const std::map<Uuid, SyncedCapture>& captures) {
  Json out = Json::array();
  for (const auto& [id, capture] : captures) {
    out.push_back(id.string());
    out.push_back(capture.toJson());
  }
  return out;
}

std::optional<std::map<Uuid, SyncedCapture>> capturesFromJson(const Json& v) {
  // An odd count means an id without its record; refusing it here keeps `v[i + 1]` inside the
  // array.
  if (!v.is_array() || v.size() % 2 != 0) return std::nullopt;
  std::map<Uuid, SyncedCapture> out;
  for (std::size_t i = 0; i < v.size(); i += 2) {
    auto id = Uuid::fromJson(v[i]);
    auto capture = SyncedCapture::fromJson(v[i + 1]);
    if (!id || !capture) return std::nullopt;
    // If an id occurs twice, the later record replaces the earlier one.
    out.insert_or_assign(*id, std::move(*capture));
  }
  return out;
}

}  // namespace

Json SyncLocalState::toJson() const {
  Json out = Json::object();
  out["document"] = document.toJson();
  // An unset snapshot and an empty one stay distinct: the first writes no member, the second an
  // empty object. Stamping treats them differently, as only a present snapshot lets a value count
  // as changed.
  if (lastFields) {
    Json fields = Json::object();
    for (const auto& [key, value] : *lastFields) fields[key] = Base64::encode(value);
    out["lastFields"] = std::move(fields);
  }
  out["published"] = capturesJson(published);
  out["remote"] = capturesJson(remote);
  if (changeToken) out["changeToken"] = Base64::encode(*changeToken);
  if (unpublished) out["unpublished"] = *unpublished;
  if (lastSync) out["lastSync"] = SyncDates::toJson(*lastSync);
  out["zoneReady"] = zoneReady;
  return out;
}

std::optional<SyncLocalState> SyncLocalState::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  SyncLocalState state;
  const Json* document = json::member(v, "document");
  const Json* published = json::member(v, "published");
  const Json* remote = json::member(v, "remote");
  const Json* zoneReady = json::member(v, "zoneReady");
  // A missing flag is refused too, not read as false.
  if (!document || !published || !remote || !zoneReady || !zoneReady->is_boolean()) return std::nullopt;
  auto readDocument = SyncDocument::fromJson(*document);
  auto readPublished = capturesFromJson(*published);
  auto readRemote = capturesFromJson(*remote);
  if (!readDocument || !readPublished || !readRemote) return std::nullopt;
  state.document = std::move(*readDocument);
  state.published = std::move(*readPublished);
  state.remote = std::move(*readRemote);
  state.zoneReady = zoneReady->get<bool>();
  if (const Json* fields = json::member(v, "lastFields"); fields && !fields->is_null()) {
    if (!fields->is_object()) return std::nullopt;
    SyncValues values;
    for (const auto& [key, value] : fields->items()) {
      // Keys are plain text and only the values are Base64, mirroring the writer. One undecodable
      // value rejects the whole state instead of dropping its key, which would later pass for a
      // local change.
      auto bytes = value.is_string() ? Base64::decode(value.get<std::string>()) : std::nullopt;
      if (!bytes) return std::nullopt;
      values[key] = std::move(*bytes);
    }
    state.lastFields = std::move(values);
  }
  if (const Json* token = json::member(v, "changeToken"); token && !token->is_null()) {
    auto bytes = token->is_string() ? Base64::decode(token->get<std::string>()) : std::nullopt;
    if (!bytes) return std::nullopt;
    state.changeToken = std::move(*bytes);
  }
  if (const Json* list = json::member(v, "unpublished"); list && !list->is_null()) {
    std::vector<std::string> names;
    if (!json::read(*list, names)) return std::nullopt;
    state.unpublished = std::move(names);
  }
  if (const Json* date = json::member(v, "lastSync"); date && !date->is_null()) {
    state.lastSync = SyncDates::fromJson(*date);
    if (!state.lastSync) return std::nullopt;
  }
  return state;
}

SyncLocalState::Tags SyncLocalState::tags() const {
  Tags out;
  if (!changeToken) return out;
  // Parsing without exceptions: malformed token bytes give a value that is no object, so the
  // result is an empty map, the same as with no token.
  Json v = Json::parse(*changeToken, nullptr, false);
  if (!v.is_object()) return out;
  for (const auto& [name, tag] : v.items())
    if (tag.is_string()) out[name] = tag.get<std::string>();
  return out;
}

void SyncLocalState::setTags(const Tags& tags) {
  Json v = Json::object();
  for (const auto& [name, tag] : tags) v[name] = tag;
  // An empty map is stored as "{}", so the token is then set, though `tags` reads it back as
  // empty.
  changeToken = v.dump();
}

}  // namespace pictrove
