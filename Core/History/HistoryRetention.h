#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/History/HistoryEntry.h"

namespace pictrove {

struct CapturePreferences;

// How many captures the history keeps, and which of its files may go when
// entries leave it: only paths inside the history folder are ever named, so a
// file the person saved elsewhere is never deleted.
struct HistoryRetention {
  // Absent: the history keeps every capture.
  std::optional<std::int64_t> limit;

  static constexpr std::int64_t defaultLimit = 50;

  // A present limit below 1 becomes 1. Assigning `limit` later does not raise it.
  explicit HistoryRetention(std::optional<std::int64_t> limit);
  // Absent when `historyUnlimited`, else `historyLimit` raised to 1.
  explicit HistoryRetention(const CapturePreferences& preferences);

  // The sentence under the History window's list; English source text.
  std::string summary() const;

  // Whether `path` lies below `folder`, both standardized, the folder's path
  // followed by "/"; the folder itself is not inside.
  static bool isInside(std::string_view path, const std::filesystem::path& folder);

  // The files of `removed` to delete: each entry's copy, then its file, when
  // inside the history folder and used by no entry of `keeping`; each once.
  static std::vector<std::string> deletableFiles(const std::vector<HistoryEntry>& removed,
                                                 const std::vector<HistoryEntry>& keeping,
                                                 const std::filesystem::path& historyFolder);

  // Bytes the entries' files inside the history folder take, each path once;
  // an unknown size counts 0.
  static std::int64_t diskUsage(const std::vector<HistoryEntry>& entries, const std::filesystem::path& historyFolder,
                                const std::function<std::optional<std::int64_t>(const std::string&)>& size);

  friend bool operator==(const HistoryRetention&, const HistoryRetention&) = default;
};

}  // namespace pictrove
