#pragma once

namespace pictrove {

// `grantedNeedsRelaunch`: the permission is on, but this process must be
// opened again to use it.
enum class ScreenRecordingAccess { granted, notAsked, denied, grantedNeedsRelaunch };

}  // namespace pictrove
