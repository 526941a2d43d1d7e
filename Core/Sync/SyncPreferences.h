#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Core/Base/DefaultsStore.h"
#include "Core/Base/Json.h"

namespace pictrove {

// The person's sync choices, kept under "sync.v1" apart from the settings record.
struct SyncPreferences {
  bool enabled = false;
  bool settings = true;
  bool historyList = true;
  bool historyFiles = false;
  std::int64_t historyFilesCapMB = 500;  // decimal megabytes

  static constexpr std::string_view defaultsKey = "sync.v1";
  static constexpr std::array<std::int64_t, 5> capChoicesMB{100, 250, 500, 1000, 2000};
  static constexpr std::int64_t minimumCapMB = 10;

  // The cap in bytes (1 MB = 1,000,000 bytes); a cap too large for 64 bits
  // gives the largest count.
  std::int64_t capBytes() const;
  bool syncsSettings() const { return enabled && settings; }
  bool syncsHistoryList() const { return enabled && historyList; }
  // Files never travel without the list.
  bool syncsHistoryFiles() const { return enabled && historyList && historyFiles; }

  // Never fails: nothing stored, or a value that is not a JSON object, gives
  // the defaults; otherwise member by member.
  static SyncPreferences load(const DefaultsStore& store);
  void save(DefaultsStore& store) const;

  friend bool operator==(const SyncPreferences&, const SyncPreferences&) = default;

  Json toJson() const;
  // Each member on its own, its default when absent, null or of another type;
  // the cap raised to 10. Nullopt only when `v` is not an object.
  static std::optional<SyncPreferences> fromJson(const Json& v);
};

}  // namespace pictrove
