#pragma once
#include "Platform/CommandLauncher.h"

namespace pictrove {

// posix_spawn with standard input, output and error on /dev/null, in a
// session of its own so that quitting leaves the program running; a thread
// per program waits for its end.
class PosixCommandLauncher final : public CommandLauncher {
 public:
  std::optional<std::string> find(const std::string& program) override;
  std::optional<std::string> start(const std::vector<std::string>& arguments) override;
  std::optional<std::string> run(const std::vector<std::string>& arguments,
                                 std::function<void(int status)> exited) override;
};

}  // namespace pictrove
