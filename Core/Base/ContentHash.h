#pragma once
// A 64-bit hash of bytes given piece by piece, the same however they are cut:
// tells whether a file is the one something was made from without keeping a
// copy of it. Not for secrets or against someone forging a file.
#include <cstdint>
#include <memory>
#include <string_view>

namespace pictrove {

class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;

  void add(std::string_view bytes);
  std::uint64_t value() const;

  static std::uint64_t of(std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pictrove
