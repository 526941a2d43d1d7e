#pragma once
#include <optional>
#include <string>

#include "Core/Base/Date.h"

namespace pictrove {

// The one-line state of sync shown in Settings and in the window of captures
// from other devices.
struct SyncStatus {
  enum class Case { synced, problem, off, notInThisBuild, checking, noAccount, syncing };

  Case kind = Case::off;
  std::optional<Date> lastSync;  // synced: the last successful sync, absent before the first
  std::string problem;           // problem: the sentence to show

  static SyncStatus synced(std::optional<Date> lastSync) { return {Case::synced, lastSync, {}}; }
  static SyncStatus failed(std::string sentence) { return {Case::problem, std::nullopt, std::move(sentence)}; }
  static SyncStatus of(Case kind) { return {kind, std::nullopt, {}}; }

  // The first that applies: off, no container, account unknown, no account,
  // syncing, the problem, synced.
  static SyncStatus resolve(bool enabled, bool hasContainer, std::optional<bool> accountAvailable, bool syncing,
                            std::optional<Date> lastSync, std::optional<std::string> problem);

  // English source text; the problem sentence as it is. The relative phrase
  // of "Synced …" is in the default locale.
  std::string text(Date now) const;

  // `date` seen from `now` in words ("yesterday", "2 minutes ago"), wide
  // units, in the default locale.
  static std::string relativePhrase(Date date, Date now);

  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

}  // namespace pictrove
