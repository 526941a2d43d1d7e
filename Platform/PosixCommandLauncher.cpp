/*
 * Launches other programs without making the caller wait for them. Both ways of launching go
 * through spawn, which gives a process id or the reason for failure, and then leave a detached
 * thread blocked in waitStatus until the program ends. start drops the status; run carries it back
 * to the application object's thread.
 */
#include "Platform/PosixCommandLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <variant>

#include <QCoreApplication>
#include <QMetaObject>

#include "Core/Base/Environment.h"
#include "Core/Base/ProgramSearch.h"

extern char** environ;

namespace pictrove {

namespace {

// Spawns the program; its process id, or the reason it did not start.
std::variant<pid_t, std::string> spawn(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::string("There is no program to run.");
  std::vector<char*> argv;
  // The pointers borrow the strings' own buffers, so the arguments must stay unchanged until the
  // spawn call returns.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  sigset_t none;
  sigemptyset(&none);
  // An empty mask, so that the program doesn't inherit signals blocked in the calling thread.
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (error != 0) return std::string(std::strerror(error));
  return pid;
}

// Waits again when a signal interrupts the wait. Exit code 3 gives 3, death by signal 9 gives 128
// + 9 = 137, and a failed wait gives -1.
int waitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::optional<std::string> PosixCommandLauncher::find(const std::string& program) {
  // The fixed list stands in when the environment gives no PATH.
  return ProgramSearch::find(program, processEnvironment()("PATH").value_or("/usr/local/bin:/usr/bin:/bin"));
}

std::optional<std::string> PosixCommandLauncher::start(const std::vector<std::string>& arguments) {
  auto spawned = spawn(arguments);
  if (auto* reason = std::get_if<std::string>(&spawned)) return *reason;
  // Reaped so that it leaves no zombie behind.
  std::thread([pid = std::get<pid_t>(spawned)] { waitStatus(pid); }).detach();
  return std::nullopt;
}

std::optional<std::string> PosixCommandLauncher::run(const std::vector<std::string>& arguments,
                                                     std::function<void(int status)> exited) {
  auto spawned = spawn(arguments);
  if (auto* reason = std::get_if<std::string>(&spawned)) return *reason;
  std::thread([pid = std::get<pid_t>(spawned), exited = std::move(exited)]() mutable {
    int status = waitStatus(pid);
    // Queued, so that the callback runs in the application object's thread and not in this one;
    // with no application object the status is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [exited = std::move(exited), status] { exited(status); }, Qt::QueuedConnection);
  }).detach();
  return std::nullopt;
}

}  // namespace pictrove
