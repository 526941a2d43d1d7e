/*
 * Writes and reads a file laid out as one first block, the body in 4096-byte blocks, and a table
 * of 8-byte hashes, one for each body block. The writer gathers bytes in `pending_`, hashes and
 * writes them block by block, and in `finish` adds the table and then the first block, which holds
 * the table's hash. The reader goes the other way: `open` checks the first block, then the table
 * against it, and `read` checks body blocks against the table. Offsets given to `read` and
 * `readBack` count from the start of the body, so both add `blockSize` to reach the place in the
 * file.
 */
#include "Core/Base/CheckedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Core/Base/ContentHash.h"
#include "Core/Base/PositionedIO.h"
#include "Core/Base/SmallFile.h"

namespace pictrove {

namespace {

// The first block: the magic, this checkedLayout, the owner's header's length, the
// body's length, its blocks and the hash of their table; the owner's header;
// the hash of all of that.
constexpr std::uint32_t checkedLayout = 1;
// The fields lie at offsets 0, 8, 12, 16, 24 and 32, and the owner's header starts at 40. With the
// longest header and the closing hash that makes 40 + 2048 + 8 = 2096 bytes, well within the first
// block.
constexpr std::size_t checkedFixedLength = 8 + 4 + 4 + 8 + 8 + 8;

// Numbers are stored in the machine's own byte order, which `checkedNumberAt` expects too.
template <typename Number>
void putCheckedNumber(std::string& out, Number value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// Copied out rather than cast, because the hash after a header of arbitrary length may be
// unaligned. The caller makes sure that the bytes are there.
template <typename Number>
Number checkedNumberAt(std::string_view bytes, std::size_t at) {
  Number value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Rounds up: 0 bytes need no block, 4096 need one and 4097 need two.
std::uint64_t checkedBlocksFor(std::uint64_t bytes) { return (bytes + CheckedFile::blockSize - 1) / CheckedFile::blockSize; }

}  // namespace

// Growing drops what was there, so a view from an earlier `read` into this buffer ends with the
// next one.
char* CheckedFile::Buffer::room(std::size_t size) {
  if (size > capacity_) {
    data_.reset(new char[size]);
    capacity_ = size;
  }
  return data_.get();
}

std::optional<CheckedFile> CheckedFile::open(const std::filesystem::path& path, std::string_view magic,
                                             std::error_code& error) {
  std::size_t size = 0;
  const int fd = SmallFile::open(path, static_cast<std::size_t>(largestFile), size, error);
  if (fd < 0) {
    // No file is no error: there is nothing to keep.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) error.clear();
    return std::nullopt;
  }
  CheckedFile file;
  // Owned from here on, so each return below closes the descriptor through the destructor.
  file.fd_ = fd;
  std::string first(blockSize, '\0');
  if (size < blockSize || !PositionedIO::read(fd, first.data(), blockSize, 0)) return std::nullopt;
  if (first.substr(0, 8) != magic || checkedNumberAt<std::uint32_t>(first, 8) != checkedLayout) return std::nullopt;
  const auto headerLength = checkedNumberAt<std::uint32_t>(first, 12);
  // Checked before the length is used as an offset, which keeps the hash lookup below inside
  // `first`.
  if (headerLength > headerRoom) return std::nullopt;
  const std::size_t signedLength = checkedFixedLength + headerLength;
  // The lengths and the table's hash that follow are used only once this hash over them and the
  // header agrees.
  if (checkedNumberAt<std::uint64_t>(first, signedLength) != ContentHash::of(std::string_view(first).substr(0, signedLength)))
    return std::nullopt;
  file.bodySize_ = checkedNumberAt<std::uint64_t>(first, 16);
  const auto blocks = checkedNumberAt<std::uint64_t>(first, 24);
  // The count is bounded before it is multiplied and before it sizes `hashes_`.
  if (blocks != checkedBlocksFor(file.bodySize_) || blocks > largestFile / blockSize) return std::nullopt;
  const std::uint64_t tableAt = blockSize * (1 + blocks);
  // The size must fit exactly. A body of 5000 bytes has 2 blocks, so its table starts at 4096 * 3
  // = 12288 and the file ends at 12304.
  if (size != tableAt + blocks * 8) return std::nullopt;
  file.hashes_.resize(static_cast<std::size_t>(blocks));
  if (!PositionedIO::read(fd, reinterpret_cast<char*>(file.hashes_.data()), file.hashes_.size() * 8, tableAt))
    return std::nullopt;
  const std::string_view table(reinterpret_cast<const char*>(file.hashes_.data()), file.hashes_.size() * 8);
  if (ContentHash::of(table) != checkedNumberAt<std::uint64_t>(first, 32)) return std::nullopt;
  file.header_ = first.substr(checkedFixedLength, headerLength);
  return file;
}

// -1 left in `other` keeps its destructor from closing the descriptor that moved here.
CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      header_(std::move(other.header_)),
      bodySize_(other.bodySize_),
      hashes_(std::move(other.hashes_)) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) ::close(fd_);
  fd_ = std::exchange(other.fd_, -1);
  header_ = std::move(other.header_);
  bodySize_ = other.bodySize_;
  hashes_ = std::move(other.hashes_);
  return *this;
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string_view> CheckedFile::read(std::uint64_t at, std::size_t length, Buffer& buffer) const {
  // Written as a subtraction because `at + length` could wrap around.
  if (at > bodySize_ || length > bodySize_ - at) return std::nullopt;
  // An empty range has no last byte, and `at + length - 1` would wrap at 0.
  if (length == 0) return std::string_view();
  const std::uint64_t first = at / blockSize;
  const std::uint64_t last = (at + length - 1) / blockSize;
  const std::uint64_t begin = first * blockSize;
  // Bytes 5000 to 8999 of a 10000-byte body touch blocks 1 and 2, so 4096 to 9999 are read: a full
  // block and one of 1808 bytes. The result then starts 904 bytes into the buffer.
  const std::uint64_t end = std::min<std::uint64_t>((last + 1) * blockSize, bodySize_);
  const auto span = static_cast<std::size_t>(end - begin);
  char* bytes = buffer.room(span);
  if (!PositionedIO::read(fd_, bytes, span, blockSize + begin)) return std::nullopt;
  for (std::uint64_t block = first; block <= last; ++block) {
    const std::size_t offset = static_cast<std::size_t>((block - first) * blockSize);
    // The body's last block is hashed at its real length, without padding, just as `flushBlocks`
    // did.
    const std::size_t blockLength = std::min<std::size_t>(blockSize, span - offset);
    if (ContentHash::of(std::string_view(bytes + offset, blockLength)) != hashes_[static_cast<std::size_t>(block)])
      return std::nullopt;
  }
  return std::string_view(bytes + (at - begin), length);
}

std::optional<CheckedFileWriter> CheckedFileWriter::create(const std::filesystem::path& path, std::string_view magic,
                                                           std::error_code& error) {
  auto file = TemporaryFile::create(path, 0600, error);
  if (!file) return std::nullopt;
  // Brought to exactly eight bytes, since the fields after it are found by fixed offsets.
  std::string name(magic.substr(0, 8));
  name.resize(8, '\0');
  CheckedFileWriter writer(std::move(*file), std::move(name));
  writer.pending_.reserve(std::size_t(1) << 20);
  return writer;
}

// Without `all`, a partial block stays in `pending_`, so `written_` remains a multiple of the
// block size. Only `finish` passes `all`: a short block in the middle would put later hashes out
// of step with their blocks.
void CheckedFileWriter::flushBlocks(bool all) {
  if (error_) return;
  std::size_t whole = pending_.size() / CheckedFile::blockSize * CheckedFile::blockSize;
  if (all) whole = pending_.size();
  if (whole == 0) return;
  for (std::size_t at = 0; at < whole; at += CheckedFile::blockSize)
    hashes_.push_back(ContentHash::of(std::string_view(pending_).substr(at, std::min(CheckedFile::blockSize, whole - at))));
  if ((error_ = PositionedIO::write(file_.fd(), pending_.data(), whole, CheckedFile::blockSize + written_))) return;
  written_ += whole;
  pending_.erase(0, whole);
}

void CheckedFileWriter::append(std::string_view bytes) {
  if (error_) return;
  if (written_ + pending_.size() + bytes.size() > CheckedFile::largestFile) {
    error_ = std::make_error_code(std::errc::file_too_large);
    return;
  }
  // A piece at a time, so that a large one is never held twice.
  constexpr std::size_t piece = std::size_t(1) << 20;
  while (!bytes.empty() && !error_) {
    // With 1000 bytes waiting, up to 1048576 - 1000 + 4096 = 1051672 are taken. That fills
    // `pending_` to 1052672 bytes, which is 257 whole blocks.
    const std::size_t taken = std::min(bytes.size(), piece - std::min(piece, pending_.size()) + CheckedFile::blockSize);
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (pending_.size() >= piece) flushBlocks(false);
  }
}

bool CheckedFileWriter::readBack(std::uint64_t at, std::size_t length, std::string& out) {
  out.clear();
  // A range past the end returns false without being kept as an error, unlike a failed read below,
  // which `finish` will report.
  if (error_ || at + length > position()) return false;
  out.resize(length);
  std::size_t done = 0;
  if (at < written_) {
    // The range may straddle what is on disk and what still waits. With 8192 bytes written, 500
    // bytes at 8000 come as 192 from the file and 308 from the start of `pending_`.
    done = static_cast<std::size_t>(std::min<std::uint64_t>(length, written_ - at));
    if (!PositionedIO::read(file_.fd(), out.data(), done, CheckedFile::blockSize + at)) {
      error_ = std::make_error_code(std::errc::io_error);
      return false;
    }
  }
  if (done < length) {
    const std::size_t from = static_cast<std::size_t>(at + done - written_);
    std::memcpy(out.data() + done, pending_.data() + from, length - done);
  }
  return true;
}

std::error_code CheckedFileWriter::finish(std::string_view header) {
  // An earlier failure takes precedence. Either way `flushBlocks` then does nothing and the error
  // is returned before the file is moved.
  if (!error_ && header.size() > CheckedFile::headerRoom) error_ = std::make_error_code(std::errc::invalid_argument);
  const std::uint64_t bodySize = position();
  flushBlocks(true);
  if (error_) return error_;
  // The table starts a block of its own.
  const std::uint64_t blocks = checkedBlocksFor(bodySize);
  const std::string_view table(reinterpret_cast<const char*>(hashes_.data()), hashes_.size() * 8);
  if ((error_ = PositionedIO::write(file_.fd(), table.data(), table.size(), CheckedFile::blockSize * (1 + blocks)))) return error_;
  std::string first = magic_;
  putCheckedNumber(first, checkedLayout);
  putCheckedNumber(first, static_cast<std::uint32_t>(header.size()));
  putCheckedNumber(first, bodySize);
  putCheckedNumber(first, blocks);
  putCheckedNumber(first, ContentHash::of(table));
  first.append(header);
  // Covers everything appended so far, the same range `open` hashes, so a new field has to go in
  // before it.
  putCheckedNumber(first, ContentHash::of(first));
  // Filled up to a whole block because `open` refuses anything shorter, even with an empty body.
  first.resize(CheckedFile::blockSize, '\0');
  if ((error_ = PositionedIO::write(file_.fd(), first.data(), first.size(), 0))) return error_;
  return error_ = file_.moveIntoPlace();
}

}  // namespace pictrove
