#pragma once
// A file written piece by piece under a temporary name beside its place and
// moved into place, flushed, only when whole: a reader sees the old file or
// the new one, never a part, and a failed or killed write leaves the old.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "Core/Base/TemporaryFile.h"

namespace pictrove {

class AtomicStream {
 public:
  // None with `error` set when the temporary file can't be made.
  static std::optional<AtomicStream> create(const std::filesystem::path& path, unsigned mode, std::error_code& error);

  // A failure is kept and told by `finish`; what follows it is dropped.
  void append(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // Writes what waits, then moves the file into place.
  std::error_code finish();
  std::uint64_t device() const { return file_.device(); }
  std::uint64_t inode() const { return file_.inode(); }

 private:
  explicit AtomicStream(TemporaryFile file) : file_(std::move(file)) {}
  void flush();

  TemporaryFile file_;
  std::string pending_;
  std::uint64_t size_ = 0;
  std::error_code error_;
};

}  // namespace pictrove
