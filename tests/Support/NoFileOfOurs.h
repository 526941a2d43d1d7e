#pragma once
// What may stand where a store expects its file: a FIFO nobody writes, /dev/zero
// (through a link, or as a device node of its own where this process may make
// one), a 4 GB sparse file and a folder. Each is made at a path and told
// apart afterwards, so that a test can see it was moved aside untouched.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace pictrove {

struct NoFileOfOurs {
  const char* name;
  // False when it can't be made here (a device node without the right to).
  std::function<bool(const std::filesystem::path&)> make;
  // Whether what stands at the path is still the thing made.
  std::function<bool(const std::filesystem::path&)> unchanged;
  // Whether it is too large rather than no file at all.
  bool tooLarge = false;
};

inline const NoFileOfOurs noFilesOfOurs[] = {
    {"a FIFO nobody writes", [](const std::filesystem::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     [](const std::filesystem::path& p) {
       struct stat info {};
       return ::lstat(p.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
     }},
    {"a link to /dev/zero",
     [](const std::filesystem::path& p) {
       std::error_code error;
       std::filesystem::create_symlink("/dev/zero", p, error);
       return !error;
     },
     [](const std::filesystem::path& p) {
       std::error_code error;
       return std::filesystem::is_symlink(p) && std::filesystem::read_symlink(p, error) == "/dev/zero";
     }},
    {"a device node like /dev/zero",
     [](const std::filesystem::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0; },
     [](const std::filesystem::path& p) {
       struct stat info {};
       return ::lstat(p.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == ::makedev(1, 5);
     }},
    {"a 4 GB sparse file",
     [](const std::filesystem::path& p) {
       int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
       bool made = fd >= 0 && ::ftruncate(fd, off_t(4) << 30) == 0;
       if (fd >= 0) ::close(fd);
       return made;
     },
     [](const std::filesystem::path& p) {
       std::error_code error;
       return std::filesystem::is_regular_file(std::filesystem::symlink_status(p)) &&
              std::filesystem::file_size(p, error) == std::uintmax_t(4) << 30;
     },
     true},
    {"a folder",
     [](const std::filesystem::path& p) {
       std::filesystem::create_directory(p);
       std::ofstream(p / "inside") << "x";
       return true;
     },
     [](const std::filesystem::path& p) { return std::filesystem::is_regular_file(p / "inside"); }},
};

}  // namespace pictrove
