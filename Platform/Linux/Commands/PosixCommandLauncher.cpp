#include "Platform/Linux/Commands/PosixCommandLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <variant>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "Core/Base/Environment.h"
#include "Core/Base/ProgramSearch.h"

extern char** environ;

namespace pictrove {

namespace {

// Spawns the program; its process id, or the reason it did not start.
std::variant<pid_t, std::string> spawn(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::string("There is no program to run.");
  std::vector<char*> argv;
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
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return std::string(std::strerror(error));
  return pid;
}

// The status of a child that ended, or none while it runs; never waits.
std::optional<int> reaped(pid_t pid) {
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == 0) return std::nullopt;
  if (done < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reaps the child once it ends, so that it leaves no zombie, and hands its
// status to `exited` on the GUI thread; no thread waits for it. The kernel's
// descriptor for the process turns readable at its end; without one, a
// timer looks now and then.
void reapLater(pid_t pid, std::function<void(int status)> exited) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // no event loop: it is reaped with us
  auto* watcher = new QObject(app);  // asked on the GUI thread
  auto ended = [watcher, pid, exited = std::move(exited), done = std::make_shared<bool>(false)] {
    if (*done) return;
    std::optional<int> status = reaped(pid);
    if (!status) return;
    *done = true;
    watcher->deleteLater();
    if (exited) exited(*status);
  };
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, watcher);
    QObject::connect(notifier, &QSocketNotifier::activated, watcher, ended);
    QObject::connect(watcher, &QObject::destroyed, [fd] { ::close(fd); });
  } else {
    auto* timer = new QTimer(watcher);
    QObject::connect(timer, &QTimer::timeout, watcher, ended);
    timer->start(250);
  }
}

}  // namespace

std::optional<std::string> PosixCommandLauncher::find(const std::string& program) {
  return ProgramSearch::find(program, processEnvironment()("PATH").value_or("/usr/local/bin:/usr/bin:/bin"));
}

std::optional<std::string> PosixCommandLauncher::start(const std::vector<std::string>& arguments) {
  auto spawned = spawn(arguments);
  if (auto* reason = std::get_if<std::string>(&spawned)) return *reason;
  reapLater(std::get<pid_t>(spawned), nullptr);
  return std::nullopt;
}

std::optional<std::string> PosixCommandLauncher::run(const std::vector<std::string>& arguments,
                                                     std::function<void(int status)> exited) {
  auto spawned = spawn(arguments);
  if (auto* reason = std::get_if<std::string>(&spawned)) return *reason;
  reapLater(std::get<pid_t>(spawned), std::move(exited));
  return std::nullopt;
}

}  // namespace pictrove
