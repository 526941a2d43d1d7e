#pragma once
// The threads that answer tool calls. A call may wait minutes for the person,
// so calls run beside the reading thread, but on a few threads only: a client
// that sends thousands at once, or a process limit that refuses new threads,
// gets refusals it can answer instead of a server that aborts.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pictrove {

class CallPool {
 public:
  // Starts a thread running `body`; throws std::system_error when it can't.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
  static std::thread newThread(std::function<void()> body);

  CallPool(std::size_t threads, std::size_t waiting, ThreadStarter start = newThread);
  // Waits for the jobs taken, then ends and joins its threads.
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  // Queues the job; false when `waiting` jobs already wait, or when no thread
  // runs and none can be started.
  bool submit(std::function<void()> job);
  // Returns once every job taken has finished.
  void waitUntilIdle();

 private:
  void work();

  const std::size_t maxThreads_, maxWaiting_;
  ThreadStarter start_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::size_t threads_ = 0, idle_ = 0, running_ = 0;
  bool stopping_ = false;
  // The pool's own threads, joined at its end.
  std::vector<std::thread> started_;
};

}  // namespace pictrove
