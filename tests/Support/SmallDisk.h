#pragma once
// A small tmpfs of its own for a test that needs a full disk or a second file
// system. Mounting needs root (CI runs as root); where it isn't allowed,
// `mounted()` is false and the test skips.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/Support/TemporaryFolder.h"

namespace pictrove {

class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) {
    std::filesystem::create_directories(path());
    if (::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size + ",mode=0700").c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Why mounting failed, for the skip message.
  std::string why() const { return "can't mount a tmpfs here (" + why_ + "); needs root"; }
  std::filesystem::path path() const { return folder_.path() / "disk"; }

  // Gives the disk a new size, or makes it read-only.
  bool remount(const std::string& options) {
    return ::mount("tmpfs", path().c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  bool remountReadOnly() {
    return ::mount("tmpfs", path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  TemporaryFolder folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace pictrove
