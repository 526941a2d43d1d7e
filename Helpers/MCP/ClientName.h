#pragma once
// The MCP client's name as its initialize request gave it; empty before that.
// Tool calls run on their own threads, so reads and writes are locked.
#include <mutex>
#include <string>

namespace pictrove {

class ClientName {
 public:
  std::string name() const {
    std::lock_guard lock(mutex_);
    return name_;
  }
  void set(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
  }

 private:
  mutable std::mutex mutex_;
  std::string name_;
};

}  // namespace pictrove
