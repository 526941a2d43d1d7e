#pragma once
// Runs the programs that turn the desktop's do-not-disturb mode on and off
// around a recording. Linux has no Shortcuts tool: a name is the program of
// that name on an absolute PATH entry, started with no arguments and no shell.
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace pictrove::FocusShortcutRunner {

inline constexpr std::chrono::milliseconds timeLimit{10'000};

struct Outcome {
  int status = -1;  // the exit status; -1 when it failed to start or ended by a signal
  std::string output;  // standard output and error together, invalid UTF-8 replaced
};

// Runs the program named `name` (trimmed) off the calling thread; the future
// is ready once it ended, was stopped at `limit` or could not start. A blank
// name, one with "/" or one found on no absolute PATH entry starts nothing.
std::future<void> run(const std::string& name, std::chrono::milliseconds limit = timeLimit);

// `run`, with `done` called on the GUI thread when it is over; nothing is
// called once `context` is gone.
void runThen(const std::string& name, QObject* context, std::function<void()> done);

// There is nothing to list on Linux: the settings take names as free text.
inline std::optional<std::string> list() { return std::nullopt; }

// Starts `program` with `arguments` in a process group of its own, reads its
// output to the end while waiting, and stops the group at `limit`.
Outcome execute(const std::string& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds limit);

}  // namespace pictrove::FocusShortcutRunner
