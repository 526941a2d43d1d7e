#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Core/History/HistoryEntry.h"
#include "Core/Sync/SyncedCapture.h"

// Rules that publish this device's history as one summary per capture, pick
// the capture files that travel, and fold in other devices' captures.
namespace pictrove::HistorySync {

// No file larger than this travels (decimal 100 MB).
inline constexpr std::int64_t perFileLimit = 100'000'000;

// One summary per entry, in order; `hasFile` for the ids in `withFiles`.
std::vector<SyncedCapture> records(const std::vector<HistoryEntry>& entries, const std::string& device,
                                   const std::string& deviceName, const std::set<Uuid>& withFiles);

struct Changes {
  std::vector<SyncedCapture> save;  // new or different, in `publish` order
  std::vector<Uuid> remove;         // published before, gone now, by id text
  friend bool operator==(const Changes&, const Changes&) = default;
};

Changes changes(const std::vector<SyncedCapture>& publish, const std::map<Uuid, SyncedCapture>& published);

// Newest first, each file of known size above 0 and at most `perFileLimit`
// while the running total stays within `capBytes`; a file that does not fit
// is passed over and the walk goes on.
std::set<Uuid> filesToSync(const std::vector<HistoryEntry>& entries, std::int64_t capBytes,
                           std::int64_t perFileLimit = HistorySync::perFileLimit);

// Other devices' summaries saved since the last fetch replace earlier ones
// (this device's own are ignored), then the deleted ids go.
std::map<Uuid, SyncedCapture> applyRemote(std::map<Uuid, SyncedCapture> remote,
                                          const std::vector<SyncedCapture>& saved,
                                          const std::vector<Uuid>& deleted, const std::string& ownDevice);

// Newest first; equal dates by id text, ascending.
std::vector<SyncedCapture> sorted(const std::map<Uuid, SyncedCapture>& remote);

}  // namespace pictrove::HistorySync
