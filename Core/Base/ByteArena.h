#pragma once
// Many byte strings held one after another in one buffer rather than each in
// a block of its own: tens of megabytes read at start are laid down in one
// pass, in large pages where the system gives them, without a block's
// bookkeeping for each. A string is known by where it lies.
#include <cstddef>
#include <string_view>
#include <vector>

namespace pictrove {

class ByteArena {
 public:
  // Where one string lies.
  struct Ref {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  ByteArena() = default;
  ByteArena(const ByteArena& other);
  ByteArena(ByteArena&& other) noexcept;
  ByteArena& operator=(const ByteArena& other);
  ByteArena& operator=(ByteArena&& other) noexcept;
  ~ByteArena();

  // Room for `bytes` more without growing.
  void reserve(std::size_t bytes);
  Ref add(std::string_view bytes);
  std::string_view view(Ref ref) const { return data_ == nullptr ? std::string_view() : std::string_view(data_ + ref.offset, ref.length); }
  // A string no longer used: its bytes count as unused until `compact`.
  void release(Ref ref) { unused_ += ref.length; }

  // Bytes laid down, used or not; `truncate` forgets those after `size`.
  std::size_t size() const { return size_; }
  void truncate(std::size_t size);
  std::size_t unused() const { return unused_; }
  // Gives back the room beyond what is laid down.
  void shrinkToFit();
  // Lays the strings `refs` point at down again, one after another, leaving
  // out the unused ones, and points `refs` at their new places.
  void compact(const std::vector<Ref*>& refs);

 private:
  void resize(std::size_t capacity);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t unused_ = 0;
};

}  // namespace pictrove
