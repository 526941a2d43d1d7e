/*
 * Names pack folders so that sorting by name is sorting by time, and uses that order to pick the
 * old ones to delete.
 */
#include "Core/SendToAgent/PackFiles.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Core/Base/Unicode.h"

namespace pictrove::PackFiles {

namespace {

bool isPackName(const std::string& name) {
  // The date, the time and the space after them already make 20 characters; a full name with its
  // eight hex digits has 28.
  if (Unicode::graphemeCount(name) < 20) return false;
  const std::u32string chars = Unicode::toUtf32(name);
  return !chars.empty() && Unicode::isNumber(chars.front());
}

}  // namespace

std::string folderName(Date date, const Uuid& id, const TimeZone& timeZone) {
  const CalendarFields f = timeZone.fields(date);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d.%02d.%02d ", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
  std::string hex = id.string().substr(0, 8);
  std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  return buffer + hex;
}

std::vector<std::string> expired(const std::vector<std::string>& names, int keep) {
  std::vector<std::string> packs;
  for (const std::string& name : names)
    if (isPackName(name)) packs.push_back(name);
  // Zero-padded fields running from year to second make descending text order newest first.
  std::sort(packs.begin(), packs.end(), std::greater<>());
  // This counts the newest packs taken off the list and so kept: 32 packs with keep 30 leave the 2
  // oldest. A keep below 1 returns them all.
  const std::size_t drop = keep < 1 ? 0 : std::min(packs.size(), static_cast<std::size_t>(keep));
  packs.erase(packs.begin(), packs.begin() + static_cast<std::ptrdiff_t>(drop));
  return packs;
}

std::vector<std::string> expired(const std::vector<std::string>& names, int keep, std::string_view sparing) {
  std::vector<std::string> out = expired(names, keep);
  std::erase(out, sparing);
  return out;
}

}  // namespace pictrove::PackFiles
