/*
 * Turns the stored preferences into a limit, and works out which files leave with removed entries
 * and how many bytes the kept ones take. Both file walks go through `candidates` and `isInside`,
 * so they agree on which paths belong to the history folder. Nothing is deleted here: the caller
 * gets paths.
 */
#include "Core/History/HistoryRetention.h"

#include <algorithm>
#include <limits>
#include <set>

#include "Core/Settings/CapturePreferences.h"
#include "Core/Base/FilePath.h"

namespace pictrove {

namespace {

// The entry's files in the order retention looks at them: the copy, then the file.
std::vector<std::string> candidates(const HistoryEntry& entry) {
  std::vector<std::string> out;
  if (entry.copyPath) out.push_back(*entry.copyPath);
  out.push_back(entry.path);
  return out;
}

}  // namespace

HistoryRetention::HistoryRetention(std::optional<std::int64_t> limit) : limit(limit) {
  // The parameter hides the member of the same name, so `this->` is needed for the correction to
  // reach the stored limit.
  if (this->limit && *this->limit < 1) this->limit = 1;
}

// Delegates so that a stored limit of 0 or less is raised by the same rule.
HistoryRetention::HistoryRetention(const CapturePreferences& preferences)
    : HistoryRetention(preferences.historyUnlimited ? std::nullopt
                                                    : std::optional<std::int64_t>(preferences.historyLimit)) {}

std::string HistoryRetention::summary() const {
  if (!limit) return "History keeps every capture.";
  if (*limit == 1) return "History keeps the last capture.";
  return "History keeps the last " + std::to_string(*limit) + " captures.";
}

bool HistoryRetention::isInside(std::string_view path, const std::filesystem::path& folder) {
  return FilePath::isInside(path, folder.string());
}

std::vector<std::string> HistoryRetention::deletableFiles(const std::vector<HistoryEntry>& removed,
                                                          const std::vector<HistoryEntry>& keeping,
                                                          const std::filesystem::path& historyFolder) {
  // Both paths of each kept entry go in, so a file shared by a kept and a removed entry stays.
  std::set<std::string, std::less<>> inUse;
  for (const auto& entry : keeping)
    for (auto& path : candidates(entry)) inUse.insert(std::move(path));
  std::vector<std::string> result;
  for (const auto& entry : removed) {
    for (auto& path : candidates(entry)) {
      if (!isInside(path, historyFolder) || inUse.count(path) > 0 ||
          std::find(result.begin(), result.end(), path) != result.end())
        continue;
      // Moved only after the tests above, which still read `path`.
      result.push_back(std::move(path));
    }
  }
  return result;
}

std::int64_t HistoryRetention::diskUsage(const std::vector<HistoryEntry>& entries,
                                         const std::filesystem::path& historyFolder,
                                         const std::function<std::optional<std::int64_t>(const std::string&)>& size) {
  std::int64_t total = 0;
  std::set<std::string, std::less<>> counted;
  for (const auto& entry : entries) {
    for (auto& path : candidates(entry)) {
      // The insert fails for a path already counted, so an entry whose copy is its own file adds
      // its size once.
      if (!isInside(path, historyFolder) || !counted.insert(path).second) continue;
      std::int64_t bytes = std::max<std::int64_t>(size(path).value_or(0), 0);
      // On overflow the builtin leaves a wrapped sum in `total`, so it is set to the maximum;
      // later sizes, never negative, can't bring it down again.
      if (__builtin_add_overflow(total, bytes, &total)) total = std::numeric_limits<std::int64_t>::max();
    }
  }
  return total;
}

}  // namespace pictrove
