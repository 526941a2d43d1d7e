#pragma once
// Runs a built program with files for its standard input, output and error,
// for tests of the helpers as the agents start them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

extern char** environ;

namespace pictrove {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ProgramOptions {
  std::filesystem::path directory = "/";
  std::string input = {};                             // the whole standard input
  // When absent, the caller's with a private home and XDG folders.
  std::optional<std::vector<std::string>> environment;
};

// Starts `program` with `words` in `directory`, its output and errors going to
// the files given; `environment` defaults to this process's own. The process
// id, or -1 when it could not start.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& words,
                          const std::filesystem::path& directory, const std::filesystem::path& out,
                          const std::filesystem::path& err, char* const* environment = environ,
                          const std::filesystem::path& in = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& words,
                             const ProgramOptions& options = {}) {
  TemporaryFolder scratch;
  const auto in = scratch.path() / "in", out = scratch.path() / "out", err = scratch.path() / "err";
  std::ofstream(in, std::ios::binary) << options.input;
  std::vector<std::string> environment =
      options.environment ? *options.environment : privateEnvironment(scratch.path() / "private");
  std::vector<char*> envp = environmentBlock(environment);
  ProgramRun result;
  if (pid_t pid = startProgram(program, words, options.directory, out, err, envp.data(), in);
      pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

}  // namespace pictrove
