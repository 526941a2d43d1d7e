/*
 * Runs jobs on threads that are started on demand and then kept until the pool ends. submit queues
 * a job, work takes jobs in order, and one lock with one condition variable guards the queue and
 * the counters.
 */
#include "Helpers/MCP/CallPool.h"

#include <system_error>

namespace pictrove {

std::thread CallPool::newThread(std::function<void()> body) { return std::thread(std::move(body)); }

CallPool::CallPool(std::size_t threads, std::size_t waiting, ThreadStarter start)
    : maxThreads_(threads), maxWaiting_(waiting), start_(std::move(start)) {}

CallPool::~CallPool() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return jobs_.empty() && running_ == 0; });
  stopping_ = true;
  changed_.notify_all();
  // Joining happens without the lock, because work needs it to wake up and return.
  std::vector<std::thread> threads = std::move(started_);
  guard.unlock();
  for (std::thread& thread : threads) thread.join();
}

bool CallPool::submit(std::function<void()> job) {
  std::unique_lock guard(lock_);
  if (jobs_.size() >= maxWaiting_) return false;
  // Idle threads may already be owed to queued jobs: with one idle and one job waiting, 1 <= 1
  // starts another thread. Counting it before unlocking keeps other submits within maxThreads_.
  if (idle_ <= jobs_.size() && threads_ < maxThreads_) {
    ++threads_;
    guard.unlock();
    std::thread thread;
    try {
      thread = start_([this] { work(); });
    } catch (const std::system_error&) {
    }
    const bool started = thread.joinable();
    guard.lock();
    if (started) started_.push_back(std::move(thread));
    if (!started) {
      --threads_;
      // The threads already running take the job in turn.
      if (threads_ == 0) return false;
    }
  }
  jobs_.push_back(std::move(job));
  changed_.notify_all();
  return true;
}

void CallPool::waitUntilIdle() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return jobs_.empty() && running_ == 0; });
}

void CallPool::work() {
  std::unique_lock guard(lock_);
  for (;;) {
    ++idle_;
    changed_.wait(guard, [this] { return !jobs_.empty() || stopping_; });
    --idle_;
    // An empty queue after the wait means stopping_ is set.
    if (jobs_.empty()) {
      --threads_;
      changed_.notify_all();
      return;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    ++running_;
    guard.unlock();
    job();
    // Destroys what the job captured outside the lock and before running_ drops, so it is gone
    // once waitUntilIdle returns.
    job = nullptr;
    guard.lock();
    --running_;
    changed_.notify_all();
  }
}

}  // namespace pictrove
