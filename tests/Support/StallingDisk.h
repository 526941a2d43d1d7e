#pragma once
// A disk that stops answering when told: writes handed to `write` then wait
// until it is let go, as those of a hung file system do. Shared with the
// writer it stands in for, which may call it after the test gave up on it.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace pictrove {

struct StallingDisk {
  std::mutex mutex;
  std::condition_variable changed;
  bool stalled = false;
  bool released = false;
  int waiting = 0;
  int fragmentsBegun = 0;

  long write(int fd, const std::uint8_t* bytes, std::size_t size) {
    {
      std::unique_lock lock(mutex);
      // A movie's fragments each begin a write of their own.
      const bool fragmentBegins = size >= 8 && std::memcmp(bytes + 4, "moof", 4) == 0;
      if (fragmentBegins) ++fragmentsBegun;
      if (stalled) {
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        --waiting;
        changed.notify_all();
      }
    }
    return ::write(fd, bytes, size);
  }
  void stall() {
    std::lock_guard lock(mutex);
    stalled = true;
  }
  // How many movie fragments were begun so far.
  int fragments() {
    std::lock_guard lock(mutex);
    return fragmentsBegun;
  }
  // Whether a write waits on it now.
  bool holdsAWrite() {
    std::lock_guard lock(mutex);
    return waiting > 0;
  }
  bool waitForAWrite() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return waiting > 0; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
  }

  // The writer's function for `disk`.
  static auto writerFor(const std::shared_ptr<StallingDisk>& disk) {
    return [disk](int fd, const std::uint8_t* bytes, std::size_t size) { return disk->write(fd, bytes, size); };
  }
};

}  // namespace pictrove
