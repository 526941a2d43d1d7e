#pragma once
// A file of 4 KiB blocks, each with its hash in a table at the end, and a
// first block that names the table: read in place with pread, every block
// checked as it is read. A file another program cut short or wrote over is
// told as unreadable, never trusted, and never stops the program as a
// mapping of it would.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Core/Base/TemporaryFile.h"

namespace pictrove {

class CheckedFile {
 public:
  static constexpr std::size_t blockSize = 4096;
  // Room in the first block for the header its owner gives.
  static constexpr std::size_t headerRoom = 2048;
  // Beyond anything written here: a larger file is refused unread.
  static constexpr std::uint64_t largestFile = std::uint64_t(2) << 30;

  // Bytes read in whole blocks, not cleared first.
  class Buffer {
   public:
    char* room(std::size_t size);

   private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
  };

  // The file at `path` when its first block holds `magic` (eight bytes) and
  // the file's own header and table check out. None otherwise: with `error`
  // clear when there is no file or one of another layout, set when what is
  // there can't be opened (no regular file, past the cap, no access), as
  // SmallFile tells it.
  static std::optional<CheckedFile> open(const std::filesystem::path& path, std::string_view magic,
                                         std::error_code& error);

  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  ~CheckedFile();

  // The owner's header as it was written, checked.
  std::string_view header() const { return header_; }
  // The bytes after the first block, up to the table.
  std::uint64_t size() const { return bodySize_; }

  // Bytes [at, at + length) of the body, read in whole blocks into
  // `buffer`, each block checked; none when the range lies past the body,
  // the file was cut short or a block doesn't match its hash. Any thread.
  std::optional<std::string_view> read(std::uint64_t at, std::size_t length, Buffer& buffer) const;

 private:
  CheckedFile() = default;

  int fd_ = -1;
  std::string header_;
  std::uint64_t bodySize_ = 0;
  std::vector<std::uint64_t> hashes_;
};

// Writes a checked file under a temporary name beside its place, moved into
// place, flushed, when whole.
class CheckedFileWriter {
 public:
  // A temporary file beside `path`, mode 0600; none with `error` set when
  // it can't be made.
  static std::optional<CheckedFileWriter> create(const std::filesystem::path& path, std::string_view magic,
                                                 std::error_code& error);


  // How many bytes of the body were written.
  std::uint64_t position() const { return written_ + std::uint64_t(pending_.size()); }
  // A failure is kept and told by `finish`; what follows it is dropped.
  void append(std::string_view bytes);
  // Body bytes written already, read back into `out`; false after a failure.
  bool readBack(std::uint64_t at, std::size_t length, std::string& out);
  // Writes the table and the first block with `header`, flushes the file,
  // moves it over `path` and flushes the folder.
  std::error_code finish(std::string_view header);

 private:
  CheckedFileWriter(TemporaryFile file, std::string magic) : file_(std::move(file)), magic_(std::move(magic)) {}
  void flushBlocks(bool all);

  TemporaryFile file_;
  std::string magic_;
  std::uint64_t written_ = 0;
  std::string pending_;
  std::vector<std::uint64_t> hashes_;
  std::error_code error_;
};

}  // namespace pictrove
