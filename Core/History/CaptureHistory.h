#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Core/History/HistoryEntry.h"
#include "Core/History/HistoryMove.h"
#include "Core/Base/Json.h"

namespace pictrove {

// The remembered captures, newest first. Built empty and changed only through
// `add`, it never holds two entries with the same path or the same id.
struct CaptureHistory {
  std::vector<HistoryEntry> entries;

  // The number of entries a history built from a plain list keeps.
  static constexpr std::size_t limit = 50;

  struct Pruned {
    std::vector<HistoryEntry> removed;
    std::vector<HistoryMove> moved;
    friend bool operator==(const Pruned&, const Pruned&) = default;
  };

  CaptureHistory() = default;
  // Sorted newest first (equal dates keep their order) and cut to `limit`.
  explicit CaptureHistory(std::vector<HistoryEntry> list);

  // Puts `entry` first, replacing entries with its path or its id, then
  // applies `limit`. Returns the replaced entries, then those cut off.
  std::vector<HistoryEntry> add(HistoryEntry entry, std::optional<std::int64_t> limit);

  // Cuts the oldest entries past `limit` (raised to 1); absent keeps all.
  std::vector<HistoryEntry> apply(std::optional<std::int64_t> limit);

  // Drops the entries at `oldPath` or at the new entry's path and puts the
  // new entry first. No limit applies.
  void replacePath(const std::string& oldPath, HistoryEntry entry);

  // Act on the first entry with `id`; nothing when there is none.
  void update(const Uuid& id, const std::function<void(HistoryEntry&)>& change);
  std::optional<HistoryEntry> remove(const Uuid& id);

  std::vector<HistoryEntry> clear();

  // Keeps entries whose file exists, points entries whose file is gone at
  // their existing copy, and drops the rest. Asks at most twice per entry.
  Pruned prune(const FileExistsTest& fileExists);

  std::vector<HistoryEntry> recent(std::size_t count) const;
  // The newest screenshot or recording: what the palette, the shortcuts and
  // the capture bar call the last capture. A picture made of a recording
  // (Save GIF's) is an export of a capture, not one, and is passed over.
  std::optional<HistoryEntry> lastCapture() const;

  friend bool operator==(const CaptureHistory&, const CaptureHistory&) = default;

  Json toJson() const;
  // Entry by entry: unreadable entries are left out, the rest kept in file
  // order, neither sorted nor cut. Nullopt when `v` is not an object with an
  // "entries" array.
  static std::optional<CaptureHistory> fromJson(const Json& v);
};

}  // namespace pictrove
