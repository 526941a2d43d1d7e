#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Core/Settings/CapturePreferences.h"
#include "Core/Base/Date.h"
#include "Core/Sync/SyncDocument.h"

// The steps of settings sync over the sync controller's local state: stamping
// local changes, and one sync with the document stored remotely. A remote
// document that exists but cannot be read is never taken for an empty one: the
// sync stops with an error and nothing is written over it.
namespace pictrove::SettingsSync {

enum class SettingsSyncError { remoteUnreadable };

std::string_view message(SettingsSyncError error);

// The document this device keeps, and the field values of the settings after
// the last stamp or apply.
struct LocalState {
  SyncDocument document;
  std::optional<SyncValues> snapshot;
  friend bool operator==(const LocalState&, const LocalState&) = default;
};

// Stamps the document with the settings' fields unless they equal the
// snapshot, then keeps them as the snapshot. True when anything changed (the
// caller then saves its state).
bool noteChange(LocalState& state, const CapturePreferences& settings, Date now, const std::string& device);

struct Outcome {
  CapturePreferences settings;                  // to adopt; the given ones when nothing came in
  std::optional<SyncDocument> upload;           // to write back, only when it differs from the remote one
  std::optional<SettingsSyncError> error;
};

// One sync. `remoteDocument` is the text stored in the record's "document"
// field, nullopt when there is no record or no such field; any text that does
// not read as a document (an empty one included) is unreadable.
Outcome run(LocalState& state, const CapturePreferences& settings, const std::optional<std::string>& remoteDocument,
            Date now, const std::string& device);

}  // namespace pictrove::SettingsSync
