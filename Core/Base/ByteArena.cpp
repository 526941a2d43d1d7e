/*
 * Lays strings end to end in one malloc'd buffer and hands out offsets, so a Ref still holds after
 * the buffer moves, while a view taken earlier may not. `resize` does the allocating for the other
 * methods and leaves `size_` alone, so its callers must ask for at least `size_` bytes.
 */
#include "Core/Base/ByteArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Core/Base/HugePages.h"

namespace pictrove {

// The copy gets room for `size_` bytes only, not the other's spare capacity.
ByteArena::ByteArena(const ByteArena& other) {
  resize(other.size_);
  if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_);
  size_ = other.size_;
  unused_ = other.unused_;
}

ByteArena::ByteArena(ByteArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      unused_(std::exchange(other.unused_, 0)) {}

ByteArena& ByteArena::operator=(const ByteArena& other) {
  // The copy is complete before the old buffer is freed, so a bad_alloc leaves this arena as it
  // was.
  if (this != &other) *this = ByteArena(other);
  return *this;
}

ByteArena& ByteArena::operator=(ByteArena&& other) noexcept {
  if (this == &other) return *this;
  std::free(data_);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  unused_ = std::exchange(other.unused_, 0);
  return *this;
}

ByteArena::~ByteArena() { std::free(data_); }

void ByteArena::resize(std::size_t capacity) {
  if (capacity == capacity_) return;
  if (capacity == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  // Large buffers are mapped on their own, so growing or shrinking one moves
  // no bytes.
  auto* grown = static_cast<char*>(std::realloc(data_, capacity));
  // A failed realloc keeps the old block, and no member has changed yet.
  if (grown == nullptr) throw std::bad_alloc();
  data_ = grown;
  if (capacity > capacity_) HugePages::preferWhole(data_, capacity);
  capacity_ = capacity;
}

void ByteArena::reserve(std::size_t bytes) {
  if (capacity_ - size_ < bytes) resize(size_ + bytes);
}

ByteArena::Ref ByteArena::add(std::string_view bytes) {
  if (capacity_ - size_ < bytes.size()) {
    // An eighth more each time: an arena is held long, so the room beyond
    // its strings stays small.
    resize(std::max(size_ + bytes.size(), capacity_ + capacity_ / 8 + (std::size_t{64} << 10)));
  }
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  const Ref ref{size_, bytes.size()};
  size_ += bytes.size();
  return ref;
}

void ByteArena::truncate(std::size_t size) { size_ = std::min(size, size_); }

void ByteArena::shrinkToFit() { resize(size_); }

void ByteArena::compact(const std::vector<Ref*>& refs) {
  ByteArena kept;
  std::size_t bytes = 0;
  for (const Ref* ref : refs) bytes += ref->length;
  kept.reserve(bytes);
  // The views read the old buffer while `kept` fills a new one. List each Ref once: a second visit
  // would look up its new offset in the old buffer. A Ref left out of the list is stale
  // afterwards.
  for (Ref* ref : refs) *ref = kept.add(view(*ref));
  *this = std::move(kept);
}

}  // namespace pictrove
