#pragma once
// Reads and writes of the link's files, the same on both sides: a file is
// read only when it is a regular file of this user (never through a link)
// within the expected size, and written under "<name>.part" with mode 0600
// before it is put in place.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pictrove::AgentFiles {

struct ReadLimits {
  std::size_t minBytes = 0;
  std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
  // Also refuse a file that the group or others may access.
  bool ownerOnly = false;
};

// The file's bytes, or nothing for a link, a missing or unreadable file, a
// file of another user or one outside the limits (also when it grew while
// being read).
std::optional<std::string> readPrivately(const std::filesystem::path& path, ReadLimits limits);

// Replaces `path` in one step, through "<path>.part" with mode 0600.
std::error_code writePrivately(const std::filesystem::path& path, std::string_view bytes);

// Creates "<path>.part" with mode 0600 and puts it in place as `path`,
// refusing to replace an existing file. It appears as created, not as moved
// in, so it doesn't wake those waiting for an answer to be moved in.
std::error_code writeNew(const std::filesystem::path& path, std::string_view bytes);

// Reads every event waiting on an inotify watch of the control folder (a
// non-blocking descriptor): whether one names an entry `wanted` accepts, or
// events were lost, so that only those wake a pass over the folder.
bool eventsName(int watch, const std::function<bool(std::string_view)>& wanted);

}  // namespace pictrove::AgentFiles
