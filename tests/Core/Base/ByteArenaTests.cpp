#include "Core/Base/ByteArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pictrove {
namespace {

// How many of this process's mappings the bytes from `begin` to `end` lie in.
int mappingsOver(std::uintptr_t begin, std::uintptr_t end) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    fields >> std::hex >> from >> dash >> to;
    if (from < end && begin < to) ++count;
  }
  return count;
}

TEST(ByteArena, GrowingToTensOfMegabytesKeepsEveryStringAndOneMapping) {
  ByteArena arena;
  std::vector<ByteArena::Ref> refs;
  std::string piece(4096, '\0');
  for (int i = 0; i < 12'000; ++i) {
    piece.assign(4096, static_cast<char>('a' + i % 26));
    piece.replace(0, std::to_string(i).size(), std::to_string(i));
    refs.push_back(arena.add(piece));
  }
  for (int i = 0; i < 12'000; i += 997) {
    std::string_view held = arena.view(refs[i]);
    ASSERT_EQ(held.size(), 4096u);
    EXPECT_TRUE(held.starts_with(std::to_string(i))) << i;
    EXPECT_EQ(held.back(), static_cast<char>('a' + i % 26)) << i;
  }
  // The sanitizers' allocator lays large blocks out its own way.
#ifndef PICTROVE_SANITIZED
  // Advice over part of the buffer would split its mapping, and every growth
  // after it would copy the whole buffer instead of growing it in place.
  const auto begin = reinterpret_cast<std::uintptr_t>(arena.view(refs.front()).data());
  EXPECT_EQ(mappingsOver(begin, begin + arena.size()), 1);
#endif
}

}  // namespace
}  // namespace pictrove
