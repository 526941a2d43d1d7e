/*
 * Gathers appended bytes in memory, writes them to a temporary file in chunks, and moves that file
 * into place on finish. The first error sticks: later appends do nothing and finish returns it.
 */
#include "Core/Base/AtomicStream.h"

#include "Core/Base/PositionedIO.h"

namespace pictrove {

namespace {

constexpr std::size_t atomicStreamChunk = std::size_t(1) << 20;

}  // namespace

std::optional<AtomicStream> AtomicStream::create(const std::filesystem::path& path, unsigned mode,
                                                 std::error_code& error) {
  auto file = TemporaryFile::create(path, mode, error);
  if (!file) return std::nullopt;
  AtomicStream stream(std::move(*file));
  stream.pending_.reserve(atomicStreamChunk);
  return stream;
}

void AtomicStream::flush() {
  // size_ already counts the pending bytes, so subtracting them gives the offset: 1,500,000
  // appended with 400,000 pending writes at 1,100,000.
  if (!error_) error_ = PositionedIO::write(file_.fd(), pending_.data(), pending_.size(), size_ - pending_.size());
  pending_.clear();
}

void AtomicStream::append(std::string_view bytes) {
  if (error_) return;
  size_ += bytes.size();
  pending_.append(bytes);
  if (pending_.size() >= atomicStreamChunk) flush();
}

std::error_code AtomicStream::finish() {
  // The last partial chunk must be written before the move.
  flush();
  if (error_) return error_;
  return error_ = file_.moveIntoPlace();
}

}  // namespace pictrove
