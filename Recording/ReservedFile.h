#pragma once
// A file made under a name that was free, so that two exports at once never
// write over each other: the name is taken when the file is created, and
// only the file made here is ever removed or replaced.
#include <sys/types.h>

#include <filesystem>
#include <system_error>
#include <variant>

namespace pictrove {

class ReservedFile {
 public:
  // Creates `path` empty; file_exists when anything is there already.
  static std::variant<ReservedFile, std::error_code> create(const std::filesystem::path& path);
  ReservedFile(ReservedFile&& other) noexcept;
  ReservedFile& operator=(ReservedFile&&) = delete;
  ~ReservedFile();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Flushes and closes the file.
  std::error_code close();
  // Removes the file, if the name still holds the file made here.
  void discard();
  // Moves `file` over the reserved one, if the name still holds it.
  std::error_code replaceWith(const std::filesystem::path& file);

 private:
  ReservedFile(std::filesystem::path path, int fd, dev_t device, ino_t inode);
  bool stillOurs() const;

  std::filesystem::path path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace pictrove
