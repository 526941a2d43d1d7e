#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"
#include "Core/Base/Uuid.h"

namespace pictrove::PackFiles {

inline constexpr std::string_view image = "screenshot.png";
inline constexpr std::string_view markdown = "context.md";
inline constexpr std::string_view json = "context.json";
// How many pack folders survive a clean-up.
inline constexpr int kept = 30;

// "2025-03-04 05.06.07 6a0c3f1e": the date in the zone and the first eight
// hex digits of the id. The date to pass is the time the pack is written:
// named by an older capture time, a new pack could sort among the oldest and
// be cleaned up before it is delivered.
std::string folderName(Date date, const Uuid& id, const TimeZone& timeZone);

// The pack folders to delete so that the newest `keep` stay, newest first.
// Only names of 20 characters or more that start with a digit are packs.
std::vector<std::string> expired(const std::vector<std::string>& names, int keep);

// As above, but never `sparing`: the pack still being delivered.
std::vector<std::string> expired(const std::vector<std::string>& names, int keep, std::string_view sparing);

}  // namespace pictrove::PackFiles
