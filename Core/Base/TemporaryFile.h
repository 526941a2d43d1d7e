#pragma once
// A file made under a temporary name beside its place, mode as given, and
// moved into place, flushed, when whole; removed if it never was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace pictrove {

class TemporaryFile {
 public:
  // None with `error` set when it can't be made.
  static std::optional<TemporaryFile> create(const std::filesystem::path& path, unsigned mode, std::error_code& error);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // Open for reading and writing until `moveIntoPlace`.
  int fd() const { return fd_; }
  // The file's device and inode, to tell it from one that replaced it since.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }
  // Flushes and closes the file, moves it over its place and flushes the folder.
  std::error_code moveIntoPlace();

 private:
  TemporaryFile() = default;

  std::filesystem::path path_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  bool placed_ = false;
};

}  // namespace pictrove
