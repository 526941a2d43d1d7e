#include "Core/Base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace pictrove::Parallel {

std::size_t threadCount() {
  // The processors this process may run on (a container or taskset may allow
  // fewer than the machine has).
  static const std::size_t count = [] {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
      return static_cast<std::size_t>(CPU_COUNT(&allowed));
    return static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return count;
}

void forEach(std::size_t count, const std::function<void(std::size_t)>& body) {
  std::size_t workers = std::min(threadCount(), count);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  // An exception must not leave a worker (it would end the process): the
  // first is kept for the caller and the indices left are skipped.
  auto run = [&]() noexcept {
    try {
      for (std::size_t i = next++; i < count; i = next++) body(i);
    } catch (...) {
      next = count;
      std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(workers - 1);
    for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(run);
  } catch (const std::exception&) {
    // Out of threads or memory: those started and this one do it all.
  }
  run();
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pictrove::Parallel
