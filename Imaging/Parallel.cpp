/*
 * Shares indices among threads through one atomic counter, so a slow body delays only its own
 * thread.
 */
#include "Imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace pictrove::Parallel {

// hardware_concurrency may answer 0 when the number is unknown.
std::size_t threadCount() { return std::max(1u, std::thread::hardware_concurrency()); }

void forEach(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::size_t workers = std::min(threadCount(), count);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) body(i);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  // Starts at 1 because the calling thread is a worker too.
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(run);
  run();
  for (auto& t : threads) t.join();
}

}  // namespace pictrove::Parallel
