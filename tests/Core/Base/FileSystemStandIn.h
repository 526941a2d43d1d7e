#pragma once
// Stand-ins for a few C library calls in this test program. They pass
// through until a test switches a behaviour on: refusing hard links and
// renames without replacing, as many FUSE and network mounts do, and noting
// which folders were flushed.
#include <filesystem>
#include <vector>

namespace pictrove::FileSystemStandIn {

// While it lives, link(2), linkat(2) and renameat2(2) with RENAME_NOREPLACE
// fail as they do on such a mount.
class RefusingLinks {
 public:
  RefusingLinks();
  ~RefusingLinks();
  RefusingLinks(const RefusingLinks&) = delete;
  RefusingLinks& operator=(const RefusingLinks&) = delete;
};

// The folders flushed with fsync(2) since the last call.
std::vector<std::filesystem::path> takeFlushedFolders();

}  // namespace pictrove::FileSystemStandIn
