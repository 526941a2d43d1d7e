#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace pictrove {

// The distinct folded words a query word occurs in, by their numbers.
struct WordMatches {
  std::vector<std::uint32_t> atStart;  // words beginning with it
  std::vector<std::uint32_t> inside;   // words holding it only further in
  std::vector<std::uint32_t> ending;   // words of both ending with it
  std::optional<std::uint32_t> exact;  // the word itself
  bool empty() const { return atStart.empty() && inside.empty(); }
};

}  // namespace pictrove
