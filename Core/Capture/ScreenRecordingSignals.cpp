/*
 * Looks through a window list for evidence that titles are readable: one layer 0 window of another
 * process, outside systemOwners, with a non-empty title is enough.
 */
#include "Core/Capture/ScreenRecordingSignals.h"

#include <algorithm>

namespace pictrove {

bool ScreenRecordingSignals::otherAppTitlesVisibleIn(const std::vector<WindowInfo>& windows, std::int32_t ownPID) {
  return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) {
    return w.ownerPID != ownPID && w.layer == 0 &&
           std::find(systemOwners.begin(), systemOwners.end(), w.ownerName) == systemOwners.end() && w.title &&
           !w.title->empty();
  });
}

}  // namespace pictrove
