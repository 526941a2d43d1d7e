#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Imaging/HeapThresholds.h"

namespace pictrove {
namespace {

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// What a screenshot's redaction does: a large image is freed, then worker
// threads fill and empty their heaps with small blocks.
long growthAfterWorkersEnd() {
  {
    std::unique_ptr<char[]> image(new char[24 << 20]);
    std::memset(image.get(), 1, 24 << 20);
  }
  const long before = residentKilobytes();
  auto work = [] {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 320; ++i) {
      blocks.emplace_back(new char[64 << 10]);
      std::memset(blocks.back().get(), 1, 64 << 10);
    }
  };
  std::thread first(work), second(work);
  first.join();
  second.join();
  ::malloc_trim(0);
  return residentKilobytes() - before;
}

TEST(HeapThresholds, WorkerHeapsGiveTheirMemoryBackAfterALargeImage) {
#ifdef PICTROVE_SANITIZED
  GTEST_SKIP() << "AddressSanitizer's allocator replaces glibc's heaps and keeps freed blocks in quarantine";
#endif
  // In a child: the thresholds are the whole process's.
  EXPECT_EXIT(
      {
        HeapThresholds::fix();
        long growth = growthAfterWorkersEnd();
        std::fprintf(stderr, "grew by %ld kB\n", growth);
        std::_Exit(growth < 8 * 1024 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pictrove
