/*
 * Turns a capture into its history record, stamped with the date it is given.
 */
#include "App/Capture/CaptureItem.h"

#include <cmath>
#include <system_error>

namespace pictrove {

HistoryEntry CaptureItem::historyEntry(Date now) const {
  HistoryEntry entry;
  entry.id = id;
  entry.path = url.string();
  entry.kind = kind;
  entry.date = now;
  // The fraction is cut, not rounded: 1279.6 becomes 1279.
  entry.pixelWidth = static_cast<std::int64_t>(std::trunc(pixelSize.width));
  entry.pixelHeight = static_cast<std::int64_t>(std::trunc(pixelSize.height));
  std::error_code error;
  // This overload reports failure through `error` instead of throwing.
  auto bytes = std::filesystem::file_size(url, error);
  if (!error) entry.bytes = static_cast<std::int64_t>(bytes);
  return entry;
}

}  // namespace pictrove
