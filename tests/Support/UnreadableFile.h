#pragma once
// A file this process can't open, like a root-owned file a `sudo` run left in
// the person's folder: mode 0, and while the object lives, a process running
// as root (as in CI) gives up the capabilities that would let it read the
// file anyway. The folder stays writable, so the file can still be moved.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>

namespace pictrove {

class UnreadableFile {
 public:
  UnreadableFile(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream(path, std::ios::binary) << contents;
    ::chmod(path.c_str(), 0);
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~UnreadableFile() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

}  // namespace pictrove
