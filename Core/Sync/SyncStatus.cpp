/*
 * Reduces the sync conditions to a single state and words it for display. `resolve` tests the
 * conditions in order of precedence, and `text` turns the chosen state into a sentence, using ICU
 * for the time since the last sync.
 */
#include "Core/Sync/SyncStatus.h"

#include <cmath>
#include <memory>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace pictrove {

SyncStatus SyncStatus::resolve(bool enabled, bool hasContainer, std::optional<bool> accountAvailable, bool syncing,
                               std::optional<Date> lastSync, std::optional<std::string> problem) {
  if (!enabled) return of(Case::off);
  if (!hasContainer) return of(Case::notInThisBuild);
  // Unset means not known yet, so it must be told apart before the value is read in the next test.
  if (!accountAvailable) return of(Case::checking);
  if (!*accountAvailable) return of(Case::noAccount);
  if (syncing) return of(Case::syncing);
  // Tested after `syncing`, so an earlier problem is hidden while a new sync runs.
  if (problem) return failed(std::move(*problem));
  return synced(lastSync);
}

std::string SyncStatus::text(Date now) const {
  switch (kind) {
    case Case::problem: return problem;
    case Case::off: return "Off";
    case Case::notInThisBuild: return "Enter the sync server's address, user name and password to sync.";
    case Case::checking: return "Checking the sync server\u2026";
    case Case::noAccount: return "The sync server didn't accept the user name or password. Check them in Settings, General.";
    case Case::syncing: return "Syncing\u2026";
    case Case::synced:
      if (!lastSync) return "Waiting for the first sync";
      return "Synced " + relativePhrase(*lastSync, now);
  }
  return {};
}

std::string SyncStatus::relativePhrase(Date date, Date now) {
  // The largest unit of which at least one whole has passed, counted toward zero.
  struct Unit {
    double seconds;
    URelativeDateTimeUnit unit;
  };
  // Ordered from largest to smallest, as the loop takes the first that fits. Months count as 30
  // days and years as 365.
  static constexpr Unit units[] = {
      {365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
      {86400.0, UDAT_REL_UNIT_DAY},        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
      {1.0, UDAT_REL_UNIT_SECOND},
  };
  double offset = date.secondsSince(now);
  // A non-finite offset would give no usable count, so it is worded as no time at all.
  if (!std::isfinite(offset)) offset = 0;
  // Stays at seconds when less than one second has passed and no unit fits.
  Unit chosen = units[6];
  for (const auto& unit : units) {
    if (std::fabs(offset) >= unit.seconds) {
      chosen = unit;
      break;
    }
  }
  // 90 seconds ago is -90: minutes fit, -1.5 truncates to -1, and the phrase says one minute ago,
  // not two.
  double count = std::trunc(offset / chosen.seconds);
  if (count == 0) count = 0;  // no "-0"

  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                           UDISPCTX_CAPITALIZATION_NONE, status);
  icu::UnicodeString phrase;
  if (U_SUCCESS(status)) formatter.format(count, chosen.unit, phrase, status);
  std::string out;
  // If ICU fails at either step, the phrase is empty and `text` shows only its "Synced " prefix.
  if (U_SUCCESS(status)) phrase.toUTF8String(out);
  return out;
}

}  // namespace pictrove
