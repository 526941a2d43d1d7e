#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <system_error>

#include "Helpers/MCP/CallPool.h"

namespace pictrove {
namespace {

// Starts the first `allowed` threads, then fails like a process at its limit.
CallPool::ThreadStarter limitedTo(int allowed, std::atomic<int>& started) {
  return [allowed, &started](std::function<void()> body) {
    if (started >= allowed) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++started;
    return CallPool::newThread(std::move(body));
  };
}

TEST(CallPool, ThreadsThatCantStartLeaveTheJobsToThoseRunning) {
  struct Case { int allowed; int taken; int started; };
  // With no thread at all every job is refused; with one, all run on it.
  const Case cases[] = {{0, 0, 0}, {1, 200, 1}, {3, 200, 3}, {100, 200, 4}};
  for (const auto& c : cases) {
    std::atomic<int> started = 0, ran = 0;
    CallPool pool(4, 1000, limitedTo(c.allowed, started));
    int taken = 0;
    for (int i = 0; i < 200; ++i) taken += pool.submit([&ran] { ++ran; }) ? 1 : 0;
    pool.waitUntilIdle();
    EXPECT_EQ(taken, c.taken) << c.allowed;
    EXPECT_EQ(ran, c.taken) << c.allowed;
    EXPECT_EQ(started, c.started) << c.allowed;
  }
}

TEST(CallPool, JobsBeyondTheWaitingLimitAreRefused) {
  std::atomic<int> started = 0;
  CallPool pool(1, 2, limitedTo(1, started));
  std::mutex gate;
  std::unique_lock hold(gate);
  std::atomic<bool> running = false;
  ASSERT_TRUE(pool.submit([&] {
    running = true;
    std::lock_guard wait(gate);
  }));
  while (!running) std::this_thread::yield();
  EXPECT_TRUE(pool.submit([] {}));
  EXPECT_TRUE(pool.submit([] {}));
  EXPECT_FALSE(pool.submit([] {}));
  hold.unlock();
  pool.waitUntilIdle();
  EXPECT_TRUE(pool.submit([] {}));
  pool.waitUntilIdle();
}

TEST(CallPool, ItsEndWaitsUntilItsThreadsHaveReturned) {
  std::atomic<int> running = 0;
  {
    CallPool pool(3, 10, [&running](std::function<void()> body) {
      return CallPool::newThread([&running, body = std::move(body)] {
        ++running;
        body();
        // Still running after the pool's own loop: the pool must not end first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --running;
      });
    });
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(pool.submit([] {}));
    pool.waitUntilIdle();
    EXPECT_GT(running, 0);
  }
  EXPECT_EQ(running, 0);
}

}  // namespace
}  // namespace pictrove
