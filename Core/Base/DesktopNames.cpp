/*
 * Splits a colon-separated desktop list into names and looks them up whatever their case.
 */
#include "Core/Base/DesktopNames.h"

#include <algorithm>

#include "Core/Base/LowercaseMatch.h"

namespace pictrove {

DesktopNames DesktopNames::parse(std::string_view list) {
  DesktopNames out;
  std::size_t start = 0;
  while (start <= list.size()) {
    // Without a further colon `find` gives npos, cut here to the list's size; `start` then lands
    // past it and ends the loop.
    std::size_t end = std::min(list.find(':', start), list.size());
    if (end > start) out.names.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool DesktopNames::has(std::string_view name) const {
  return std::any_of(names.begin(), names.end(), [name](const std::string& one) { return LowercaseMatch::same(one, name); });
}

}  // namespace pictrove
