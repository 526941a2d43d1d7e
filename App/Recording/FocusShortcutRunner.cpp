/*
 * Runs a named program in the background and waits for it up to a time limit. run and runThen look
 * the name up on PATH and queue execute on one shared lane; the first answers through a future,
 * the second through a callback. execute spawns the program, gathers its output through a pipe and
 * kills its process group when time is up. Both callers drop the Outcome, so they report that the
 * run is over, not how it went.
 */
#include "App/Recording/FocusShortcutRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "Background/Background.h"
#include "Core/Base/Unicode.h"
#include "Core/Recording/FocusShortcuts.h"

extern char** environ;

namespace pictrove::FocusShortcutRunner {

namespace {

// On one lane, in turn: the mode is turned on before it is turned off again.
const char* const lane = "Focus shortcuts";

std::optional<std::string> programFor(const std::string& name) {
  const char* path = std::getenv("PATH");
  const auto program = FocusShortcuts::programPath(name, path ? path : "");
  if (!program) return std::nullopt;
  return program->string();
}

}  // namespace

std::future<void> run(const std::string& name, std::chrono::milliseconds limit) {
  // A promise can't be copied, so a shared pointer lets the queued function be copied.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // The lookup sits in the capture, so it runs on the calling thread at the time of the call, not
  // later on the lane.
  Background::run(Background::lane(lane), [program = programFor(name), limit, done] {
    if (program) execute(*program, {}, limit);
    // This is also reached when no program was found, as whoever waits on the future would
    // otherwise hang.
    done->set_value();
  });
  return finished;
}

void runThen(const std::string& name, QObject* context, std::function<void()> done) {
  Background::run(
      Background::lane(lane), context,
      [program = programFor(name)] {
        if (program) execute(*program, {}, timeLimit);
      },
      [done = std::move(done)] {
        if (done) done();
      });
}

Outcome execute(const std::string& program, const std::vector<std::string>& arguments,
                std::chrono::milliseconds limit) {
  int pipeEnds[2];
  // The close-on-exec flag keeps the pipe's own descriptors out of the started program; the copies
  // made below as 1 and 2 don't carry it.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads its input meets the end at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that stopping it also stops what it started and
  // nothing keeps the pipe open past the limit.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered after the child's pid, which is what the kill of -pid
  // relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeEnds[1]);
  if (started != 0) {
    ::close(pipeEnds[0]);
    return {};
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  bool stopped = false;
  char buffer[65536];
  for (;;) {
    // The remaining time is worked out anew in each round, so steady output can't stretch the
    // limit: with 10000 ms and output at 4000, the next poll waits at most 6000.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(-pid, SIGKILL);
      stopped = true;
      break;
    }
    pollfd watch{pipeEnds[0], POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means all write ends are closed. This process closed its own right after the
    // spawn, or the end would not show.
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) ::kill(-pid, SIGKILL);
  // The text is decoded once everything is gathered, since a read may stop in the middle of a
  // character.
  if (stopped || !WIFEXITED(status)) return {-1, Unicode::toUtf8(Unicode::toUtf32(bytes))};
  return {WEXITSTATUS(status), Unicode::toUtf8(Unicode::toUtf32(bytes))};
}

}  // namespace pictrove::FocusShortcutRunner
