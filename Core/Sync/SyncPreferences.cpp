/*
 * Loads and saves the sync choices as one record in the defaults store, and turns the file cap
 * into bytes. Loading passes through `fromJson`, which fills a default object member by member and
 * then enforces the lowest cap.
 */
#include "Core/Sync/SyncPreferences.h"

#include <limits>

namespace pictrove {

std::int64_t SyncPreferences::capBytes() const {
  std::int64_t bytes = 0;
  // 500 MB gives 500,000,000 bytes. On overflow the wrapped product is discarded and the sign of
  // the cap picks the limit, so a huge cap never turns into a small or negative one.
  if (__builtin_mul_overflow(historyFilesCapMB, std::int64_t{1'000'000}, &bytes))
    return historyFilesCapMB < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return bytes;
}

SyncPreferences SyncPreferences::load(const DefaultsStore& store) {
  auto stored = store.record(defaultsKey);
  auto decoded = stored ? fromJson(*stored) : std::nullopt;
  return decoded.value_or(SyncPreferences{});
}

void SyncPreferences::save(DefaultsStore& store) const { store.setRecord(defaultsKey, toJson()); }

Json SyncPreferences::toJson() const {
  Json out = Json::object();
  json::put(out, "enabled", enabled);
  json::put(out, "settings", settings);
  json::put(out, "historyList", historyList);
  json::put(out, "historyFiles", historyFiles);
  json::put(out, "historyFilesCapMB", historyFilesCapMB);
  return out;
}

std::optional<SyncPreferences> SyncPreferences::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  SyncPreferences out;
  json::field(v, "enabled", out.enabled);
  json::field(v, "settings", out.settings);
  json::field(v, "historyList", out.historyList);
  json::field(v, "historyFiles", out.historyFiles);
  json::field(v, "historyFilesCapMB", out.historyFilesCapMB);
  // A stored 5 becomes 10. Only reading does this; saving writes the cap as it stands.
  if (out.historyFilesCapMB < minimumCapMB) out.historyFilesCapMB = minimumCapMB;
  return out;
}

}  // namespace pictrove
