#pragma once
// Starts other programs: a terminal window for an agent, a person's own
// command in the background. Each is an argument list run without a shell of
// ours; the caller decides whether one of the arguments is a shell line.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pictrove {

class CommandLauncher {
 public:
  virtual ~CommandLauncher() = default;

  // The program's path when a folder of PATH holds it as an executable file.
  virtual std::optional<std::string> find(const std::string& program) = 0;

  // Starts the program on its own, output discarded, not waited for; the
  // reason as one sentence when it could not be started.
  virtual std::optional<std::string> start(const std::vector<std::string>& arguments) = 0;

  // The same, and `exited` gets its exit status on the main thread when it
  // ends (128 + the signal when a signal ended it).
  virtual std::optional<std::string> run(const std::vector<std::string>& arguments,
                                         std::function<void(int status)> exited) = 0;
};

}  // namespace pictrove
