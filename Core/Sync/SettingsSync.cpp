/*
 * Runs one settings sync over the caller's state: local edits are stamped into the document, the
 * remote document is merged in, and the result is applied to the settings. The snapshot ties the
 * runs together, since the next stamping tells local edits from adopted values by it.
 */
#include "Core/Sync/SettingsSync.h"

#include "Core/Sync/PreferenceSync.h"

namespace pictrove::SettingsSync {

std::string_view message(SettingsSyncError error) {
  switch (error) {
    case SettingsSyncError::remoteUnreadable:
      return "The settings saved on the sync server couldn't be read, so they were left as they are.";
  }
  return {};
}

bool noteChange(LocalState& state, const CapturePreferences& settings, Date now, const std::string& device) {
  SyncValues values = PreferenceSync::fields(settings);
  if (state.snapshot && *state.snapshot == values) return false;
  state.document.stamp(values, state.snapshot, now, device);
  state.snapshot = std::move(values);
  return true;
}

Outcome run(LocalState& state, const CapturePreferences& settings, const std::optional<std::string>& remoteDocument,
            Date now, const std::string& device) {
  // Must come before the merge: an unstamped local edit would lose to the remote field and be
  // overwritten by the apply.
  noteChange(state, settings, now, device);
  SyncDocument remote;
  if (remoteDocument) {
    auto read = SyncDocument::read(*remoteDocument);
    if (!read) return {settings, std::nullopt, SettingsSyncError::remoteUnreadable};
    remote = std::move(*read);
  }
  state.document = SyncDocument::merge(state.document, remote);
  Outcome outcome{PreferenceSync::apply(state.document, settings), std::nullopt, std::nullopt};
  // Taken from the merged settings, so values just adopted don't look like local edits on the next
  // run.
  state.snapshot = PreferenceSync::fields(outcome.settings);
  if (state.document != remote) outcome.upload = state.document;
  return outcome;
}

}  // namespace pictrove::SettingsSync
