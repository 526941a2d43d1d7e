#pragma once
// Runs a program with an argument list (no shell in between) and returns
// what it wrote to standard output, for tests that need a real shell or git.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {

struct ChildResult {
  int status = -1;  // exit status, or -1 when the program could not run
  std::string output;
};

// A private home and XDG folders for the programs a test starts. One serves
// many runs of programs that keep nothing there, such as shells given -c.
class ChildHome {
 public:
  ChildHome() : environment_(privateEnvironment(folder_.path())) {}
  ChildHome(const ChildHome&) = delete;
  ChildHome& operator=(const ChildHome&) = delete;

  std::vector<std::string>& environment() { return environment_; }

 private:
  TemporaryFolder folder_;
  std::vector<std::string> environment_;
};

inline ChildResult runChild(const std::vector<std::string>& argv, const std::optional<std::string>& folder,
                            ChildHome& home) {
  ChildResult result;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp = environmentBlock(home.environment());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, std::size_t(n));
  ::close(pipeEnds[0]);
  if (spawned != 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs the program with a home of its own.
inline ChildResult runChild(const std::vector<std::string>& argv, const std::optional<std::string>& folder = {}) {
  ChildHome home;
  return runChild(argv, folder, home);
}

}  // namespace pictrove
