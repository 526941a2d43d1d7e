/*
 * Works out what this device publishes about its history and how summaries from other devices are
 * merged. The ids that filesToSync picks have the form records takes for its file flags, and
 * changes compares such summaries with those published before. On the receiving side, applyRemote
 * updates the map that sorted turns into a list. No state is kept between calls.
 */
#include "Core/Sync/HistorySync.h"

#include <algorithm>

namespace pictrove::HistorySync {

std::vector<SyncedCapture> records(const std::vector<HistoryEntry>& entries, const std::string& device,
                                   const std::string& deviceName, const std::set<Uuid>& withFiles) {
  std::vector<SyncedCapture> out;
  out.reserve(entries.size());
  for (const auto& e : entries)
    out.push_back(SyncedCapture{e.id, e.kind, e.date, e.displayName(), e.fileName(), e.pixelWidth, e.pixelHeight,
                                e.bytes, device, deviceName, withFiles.count(e.id) > 0});
  return out;
}

Changes changes(const std::vector<SyncedCapture>& publish, const std::map<Uuid, SyncedCapture>& published) {
  Changes out;
  std::set<Uuid> current;
  for (const auto& capture : publish) {
    // Noted before the comparison, so an unchanged capture is not mistaken below for one that is
    // gone.
    current.insert(capture.id);
    auto it = published.find(capture.id);
    if (it == published.end() || it->second != capture) out.save.push_back(capture);
  }
  for (const auto& [id, capture] : published)
    if (current.count(id) == 0) out.remove.push_back(id);
  std::sort(out.remove.begin(), out.remove.end(),
            [](const Uuid& a, const Uuid& b) { return a.string() < b.string(); });
  return out;
}

std::set<Uuid> filesToSync(const std::vector<HistoryEntry>& entries, std::int64_t capBytes,
                           std::int64_t perFileLimit) {
  // Pointers are sorted instead of copies of the entries; the stable sort keeps entries of equal
  // date in their given order.
  std::vector<const HistoryEntry*> newestFirst;
  for (const auto& e : entries) newestFirst.push_back(&e);
  std::stable_sort(newestFirst.begin(), newestFirst.end(),
                   [](const HistoryEntry* a, const HistoryEntry* b) { return a->date > b->date; });
  std::set<Uuid> taken;
  std::int64_t total = 0;
  for (const auto* e : newestFirst) {
    if (!e->bytes) continue;
    // With a cap of 100 and sizes 60, 50 and 30 from newest to oldest, 60 is taken, 50 is passed
    // over because 40 remain, and 30 is taken.
    std::int64_t size = *e->bytes;
    // total never exceeds capBytes, so the subtraction cannot overflow.
    if (size > 0 && size <= perFileLimit && size <= capBytes - total) {
      taken.insert(e->id);
      total += size;
    }
  }
  return taken;
}

std::map<Uuid, SyncedCapture> applyRemote(std::map<Uuid, SyncedCapture> remote,
                                          const std::vector<SyncedCapture>& saved,
                                          const std::vector<Uuid>& deleted, const std::string& ownDevice) {
  for (const auto& capture : saved)
    if (capture.device != ownDevice) remote.insert_or_assign(capture.id, capture);
  // Runs after the saves, so an id in both lists ends up absent. Erasing an id that is not in the
  // map does nothing.
  for (const auto& id : deleted) remote.erase(id);
  return remote;
}

std::vector<SyncedCapture> sorted(const std::map<Uuid, SyncedCapture>& remote) {
  std::vector<SyncedCapture> out;
  for (const auto& [id, capture] : remote) out.push_back(capture);
  std::sort(out.begin(), out.end(), [](const SyncedCapture& a, const SyncedCapture& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.id.string() < b.id.string();
  });
  return out;
}

}  // namespace pictrove::HistorySync
