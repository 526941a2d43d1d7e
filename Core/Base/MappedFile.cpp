/*
 * Maps a whole file read-only and gives the mapping a single owner, which unmaps it when destroyed
 * or assigned over.
 */
#include "Core/Base/MappedFile.h"

#include <sys/mman.h>

#include <utility>

#include "Core/Base/SmallFile.h"

namespace pictrove {

std::optional<MappedFile> MappedFile::open(const std::filesystem::path& file, std::size_t cap) {
  std::size_t size = 0;
  const int fd = SmallFile::open(file, cap, size);
  if (fd < 0) return std::nullopt;
  // mmap refuses a length of zero, so an empty file becomes a null mapping that the destructor
  // skips.
  if (size == 0) {
    SmallFile::closeFile(fd);
    return MappedFile(nullptr, 0);
  }
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // A mapping outlives its descriptor, so this is closed whether or not mmap succeeded.
  SmallFile::closeFile(fd);
  if (data == MAP_FAILED) return std::nullopt;
  return MappedFile(data, size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(data_, size_);
}

}  // namespace pictrove
