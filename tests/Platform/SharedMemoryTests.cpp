// The memory a compositor draws a still into: whoever holds it (the
// compositor holds it writable) can't cut it short under our reading, nor
// lift that.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Wayland/SharedMemory.h"

namespace pictrove {
namespace {

TEST(SharedMemory, ItsSizeIsSealedForWhoeverHoldsIt) {
  constexpr std::size_t size = 1 << 20;
  const int fd = SharedMemory::make(size);
  ASSERT_GE(fd, 0);
  // As the compositor sees it: a descriptor of its own, open for writing.
  const int theirs = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(theirs, 0);
  auto* pixels = static_cast<unsigned char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ASSERT_NE(pixels, MAP_FAILED);
  std::memset(pixels, 0x5a, size);
  EXPECT_EQ(::ftruncate(theirs, 4096), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::ftruncate(theirs, off_t(size) * 2), -1);
  EXPECT_EQ(::fcntl(theirs, F_ADD_SEALS, F_SEAL_WRITE), -1) << "the seals can't be changed";
  // Still whole, to its last page.
  EXPECT_EQ(pixels[size - 1], 0x5a);
  ::munmap(pixels, size);
  ::close(theirs);
  ::close(fd);
}

}  // namespace
}  // namespace pictrove
