/*
 * Keeps the list of captures in one vector whose front is the newest, and hands removed entries
 * back to the caller. Adding and replacing insert at the front without comparing dates, so the
 * order rests on entries arriving as they are made. Only the constructor sorts. Nothing here
 * touches files: pruning asks the given test whether a path exists.
 */
#include "Core/History/CaptureHistory.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Base/UniformTypes.h"

namespace pictrove {

CaptureHistory::CaptureHistory(std::vector<HistoryEntry> list) : entries(std::move(list)) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
  // This is the static limit of 50; in add and apply a parameter of the same name hides it.
  if (entries.size() > limit) entries.resize(limit);
}

std::vector<HistoryEntry> CaptureHistory::add(HistoryEntry entry, std::optional<std::int64_t> limit) {
  std::vector<HistoryEntry> result;
  std::vector<HistoryEntry> kept;
  kept.reserve(entries.size() + 1);
  for (auto& existing : entries) {
    // One entry may match by path and another by id, so a single add can replace two.
    if (existing.path == entry.path || existing.id == entry.id) {
      result.push_back(std::move(existing));
    } else {
      kept.push_back(std::move(existing));
    }
  }
  kept.insert(kept.begin(), std::move(entry));
  entries = std::move(kept);
  // Cutting after the insertion, with at least one entry kept, means the new entry always
  // survives, even with a limit of 0.
  auto cut = apply(limit);
  result.insert(result.end(), std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
  return result;
}

std::vector<HistoryEntry> CaptureHistory::apply(std::optional<std::int64_t> limit) {
  if (!limit) return {};
  auto keep = static_cast<std::size_t>(std::max<std::int64_t>(*limit, 1));
  if (entries.size() <= keep) return {};
  // The tail is moved out before resize destroys it. With 5 entries and a limit of 3, the last two
  // are returned, newer one first.
  std::vector<HistoryEntry> cut(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(keep)),
                                std::make_move_iterator(entries.end()));
  entries.resize(keep);
  return cut;
}

void CaptureHistory::replacePath(const std::string& oldPath, HistoryEntry entry) {
  std::erase_if(entries, [&](const HistoryEntry& e) { return e.path == oldPath || e.path == entry.path; });
  entries.insert(entries.begin(), std::move(entry));
}

void CaptureHistory::update(const Uuid& id, const std::function<void(HistoryEntry&)>& change) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.id == id; });
  // The callback edits the stored entry in place; its position does not change, even if its date
  // does.
  if (it != entries.end()) change(*it);
}

std::optional<HistoryEntry> CaptureHistory::remove(const Uuid& id) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const HistoryEntry& e) { return e.id == id; });
  if (it == entries.end()) return std::nullopt;
  HistoryEntry removed = std::move(*it);
  entries.erase(it);
  return removed;
}

std::vector<HistoryEntry> CaptureHistory::clear() {
  std::vector<HistoryEntry> removed = std::move(entries);
  entries.clear();
  return removed;
}

CaptureHistory::Pruned CaptureHistory::prune(const FileExistsTest& fileExists) {
  Pruned result;
  std::vector<HistoryEntry> kept;
  kept.reserve(entries.size());
  for (auto& entry : entries) {
    if (fileExists(entry.path)) {
      // Kept entries are appended in the order visited, so pruning does not disturb newest first.
      kept.push_back(std::move(entry));
    } else if (entry.copyPath && *entry.copyPath != entry.path && fileExists(*entry.copyPath)) {
      // Recorded before the next line overwrites the old path, which the caller could not learn
      // afterwards.
      result.moved.push_back({entry.path, *entry.copyPath});
      entry.path = *entry.copyPath;
      kept.push_back(std::move(entry));
    } else {
      result.removed.push_back(std::move(entry));
    }
  }
  entries = std::move(kept);
  return result;
}

std::vector<HistoryEntry> CaptureHistory::recent(std::size_t count) const {
  return {entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(std::min(count, entries.size()))};
}

std::optional<HistoryEntry> CaptureHistory::lastCapture() const {
  for (const HistoryEntry& entry : entries) {
    // A screenshot counts by its kind alone; other kinds count only if the file extension maps to
    // a movie type.
    if (entry.kind == CaptureKind::screenshot) return entry;
    const auto type = UniformTypes::forExtension(FilePath::extension(entry.fileName()));
    if (type && UniformTypes::conforms(*type, "public.movie")) return entry;
  }
  return std::nullopt;
}

Json CaptureHistory::toJson() const {
  Json out = Json::object();
  json::put(out, "entries", entries);
  return out;
}

std::optional<CaptureHistory> CaptureHistory::fromJson(const Json& v) {
  const Json* list = json::member(v, "entries");
  // An empty array passes and gives an empty history, which differs from nullopt.
  if (list == nullptr || !list->is_array()) return std::nullopt;
  CaptureHistory history;
  json::readEach(*list, history.entries);
  return history;
}

}  // namespace pictrove
