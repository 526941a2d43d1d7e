#pragma once
#include <filesystem>

#include "Platform/SingleInstance.h"

namespace pictrove {

// One running application per user with or without a session bus: the first
// instance holds an exclusive lock on a file in the private runtime folder
// for as long as it runs (the system drops it with the process, however that
// ends). Requests to come forward travel through `messenger` (the session
// bus) where it works; a later launch defers to the lock holder either way.
class LockFileSingleInstance final : public SingleInstance {
 public:
  // An empty `lockFile` leaves the decision to `messenger` alone.
  LockFileSingleInstance(std::filesystem::path lockFile, SingleInstance& messenger);
  ~LockFileSingleInstance() override;
  LockFileSingleInstance(const LockFileSingleInstance&) = delete;
  LockFileSingleInstance& operator=(const LockFileSingleInstance&) = delete;

  Claim claim(std::function<void()> onReopen) override;
  void release() override;

 private:
  enum class Lock { held, taken, unavailable };
  Lock lock();
  void unlock();

  std::filesystem::path path_;
  SingleInstance& messenger_;
  int fd_ = -1;
};

}  // namespace pictrove
