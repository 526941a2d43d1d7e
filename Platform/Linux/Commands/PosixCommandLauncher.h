#pragma once
#include "Platform/CommandLauncher.h"

namespace pictrove {

// posix_spawn with standard input, output and error on /dev/null, in a
// session of its own so that quitting leaves the program running; its end is
// noticed on the GUI thread's event loop (through its process descriptor),
// where it is reaped.
class PosixCommandLauncher final : public CommandLauncher {
 public:
  std::optional<std::string> find(const std::string& program) override;
  std::optional<std::string> start(const std::vector<std::string>& arguments) override;
  std::optional<std::string> run(const std::vector<std::string>& arguments,
                                 std::function<void(int status)> exited) override;
};

}  // namespace pictrove
