/*
 * Makes a memory file, sizes it, then seals it.
 */
#include "Platform/Wayland/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pictrove::SharedMemory {

int make(std::size_t size) {
  const int fd = ::memfd_create("pictrove-still", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // Size first: once sealed against growing, the empty file couldn't be given its length.
  if (::ftruncate(fd, off_t(size)) != 0 || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace pictrove::SharedMemory
