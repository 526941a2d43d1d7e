#pragma once
// A regular file mapped for reading in place, up to a cap: opening costs
// nothing however large the file, and only the pages read are brought in.
// For files we write only by replacing them whole (AtomicFile): a mapping
// keeps the file it was made of, whatever replaces it later. One cut short
// in place while mapped would stop the program at the first page past its
// new end, so nothing that others write in place is mapped.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pictrove {

class MappedFile {
 public:
  // None when there is no regular file no larger than `cap`, or it can't be
  // mapped.
  static std::optional<MappedFile> open(const std::filesystem::path& file, std::size_t cap);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace pictrove
