/*
 * Keeps settings as dated fields: stamping records what this device changed, merging picks a
 * winner for each key, and the JSON functions carry the result to text and back. Stamping relies
 * on the snapshot from the previous run to tell a local edit from a value that came from
 * elsewhere.
 */
#include "Core/Sync/SyncDocument.h"

#include "Core/Base/StoredJsonText.h"

namespace pictrove {

SyncDocument SyncDocument::merge(const SyncDocument& a, const SyncDocument& b) {
  SyncDocument result = a;
  for (const auto& [key, field] : b.fields) {
    auto it = result.fields.find(key);
    if (it == result.fields.end()) {
      result.fields.emplace(key, field);
    } else {
      // The argument order matters: on a full tie the first one stays, which here is the field
      // from `a`.
      it->second = SyncField::newer(it->second, field);
    }
  }
  return result;
}

void SyncDocument::stamp(const SyncValues& values, const std::optional<SyncValues>& previous, Date now,
                         const std::string& device) {
  for (const auto& [key, value] : values) {
    auto it = fields.find(key);
    // An equal value keeps its old date and device; restamping it would let an unchanged setting
    // beat a real edit made elsewhere.
    if (it != fields.end() && it->second.value == value) continue;
    bool changedHere = false;
    if (previous) {
      auto before = previous->find(key);
      // With snapshot "30" and value "60" the field is stamped with `now`; with both "30" and "60"
      // in the document, the document's field stands. A key new to the snapshot also counts as
      // changed.
      changedHere = before == previous->end() || before->second != value;
    }
    if (changedHere) {
      fields[key] = SyncField{value, now, device};
    } else if (it == fields.end()) {
      fields.emplace(key, SyncField{value, distantPast, device});
    }
  }
  if (!previous) return;
  for (const auto& [key, value] : *previous) {
    if (values.count(key) > 0) continue;
    auto it = fields.find(key);
    // A document value that differs from the snapshot came from elsewhere, so the local removal
    // doesn't erase it.
    if (it != fields.end() && it->second.value == value) it->second = SyncField{std::string(removed), now, device};
  }
}

Json SyncDocument::toJson() const {
  Json all = Json::object();
  for (const auto& [key, field] : fields) all[key] = field.toJson();
  Json out = Json::object();
  out["fields"] = std::move(all);
  return out;
}

std::optional<SyncDocument> SyncDocument::fromJson(const Json& v) {
  const Json* all = json::member(v, "fields");
  if (all == nullptr || !all->is_object()) return std::nullopt;
  SyncDocument document;
  for (const auto& [key, value] : all->items()) {
    auto field = SyncField::fromJson(value);
    if (!field) return std::nullopt;
    document.fields.emplace(key, std::move(*field));
  }
  return document;
}

std::string SyncDocument::text() const { return StoredJsonText::compact(toJson()); }

std::optional<SyncDocument> SyncDocument::read(std::string_view text) { return StoredJsonText::read<SyncDocument>(text); }

}  // namespace pictrove
