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

inline ChildResult runChild(const std::vector<std::string>& argv, const std::optional<std::string>& folder = {}) {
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
  TemporaryFolder home;
  std::vector<std::string> environment = privateEnvironment(home.path());
  std::vector<char*> envp = environmentBlock(environment);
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

}  // namespace pictrove
