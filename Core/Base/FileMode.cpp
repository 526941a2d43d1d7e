/*
 * Sets file modes with chmod and works out the mode of kept files from the umask. Failures of
 * chmod come back as error codes, not exceptions.
 */
#include "Core/Base/FileMode.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace pictrove::FileMode {

namespace {

std::error_code setMode(const std::filesystem::path& file, unsigned mode) {
  if (::chmod(file.c_str(), mode) != 0) return {errno, std::generic_category()};
  return {};
}

}  // namespace

unsigned umask() {
  // umask(2) can only be read by setting it, which would race other threads.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      // The number is octal, and stoul skips the blanks before it. Text that is no number throws
      // and ends in the default below.
      return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
    } catch (const std::exception&) {
      break;
    }
  }
  return 022;
}

// With a umask of 022 this is 0644.
unsigned kept() { return 0666 & ~umask(); }

std::error_code makeKept(const std::filesystem::path& file) { return setMode(file, kept()); }

std::error_code makePrivate(const std::filesystem::path& file) { return setMode(file, 0600); }

}  // namespace pictrove::FileMode
