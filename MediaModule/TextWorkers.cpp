#include "MediaModule/TextWorkers.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Core/Base/IdleShelf.h"
#include "MediaModule/MediaModule.h"
#include "MediaModule/TextWorkerWire.h"

extern char** environ;

namespace pictrove::TextWorkers {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* workerName = "pictrove-text";
// The descriptor the worker finds its socket on.
constexpr int workerSocket = 3;
// Requests come in bursts: an agent's shot, its text and a search, Copy Text
// and redaction of the same capture, a few seconds apart at most (the agent
// rate limit spaces a busy agent's requests by 2 s). A first reading in a new
// worker takes about half a second longer than in a kept one (the libraries
// and the engines' loading); keeping one costs nothing of the application's
// memory but some 20 MB per engine of the machine's.
constexpr auto defaultQuiet = 5s;
// A worker that was asked to end and has not after this is killed.
constexpr auto endingGrace = 2s;

struct Worker {
  pid_t pid = -1;
  int socket = -1;
  std::filesystem::path program;
};

// Closing its socket tells a worker to end.
void end(Worker& worker) {
  ::close(worker.socket);
  const auto deadline = Clock::now() + endingGrace;
  while (Clock::now() < deadline) {
    pid_t ended = ::waitpid(worker.pid, nullptr, WNOHANG);
    if (ended == worker.pid || (ended < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(5ms);
  }
  ::kill(worker.pid, SIGKILL);
  while (::waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::optional<Worker> start(const std::filesystem::path& program) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  // Moved above the descriptors the worker is given, so that no step of
  // the spawn below closes or replaces it.
  int theirs = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  ::close(pair[1]);
  if (theirs < 0) {
    ::close(pair[0]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirs, workerSocket);
  // Nothing else of the application's goes along.
  posix_spawn_file_actions_addclosefrom_np(&actions, workerSocket + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, number);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string path = program.string();
  char* arguments[] = {path.data(), nullptr};
  pid_t pid = -1;
  int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(theirs);
  if (failed != 0) {
    ::close(pair[0]);
    return std::nullopt;
  }
  return Worker{pid, pair[0], program};
}

// The workers kept between requests, ended once none was used for the quiet
// period. A worker in use is never among them: only the idle end.
class Pool {
 public:
  static Pool& shared() {
    static Pool pool;
    return pool;
  }

  // An idle worker of `program`, else a new one; nothing when none starts.
  std::optional<Worker> take(const std::filesystem::path& program, bool& reused) {
    std::optional<Worker> found = idle_.take([&](const Worker& w) { return w.program == program; });
    reused = found.has_value();
    if (!found) found = start(program);
    if (found && !reused) {
      std::lock_guard lock(mutex_);
      running_.push_back(found->pid);
    }
    return found;
  }

  // A worker back from a request; one that failed it ends.
  void give(Worker worker, bool healthy) {
    if (healthy) return idle_.give(std::move(worker));
    finish(worker);
    idle_.used();
  }

  void setQuiet(std::chrono::milliseconds quiet) { idle_.setQuiet(quiet); }

  void endIdle() { idle_.releaseAll(); }

  std::size_t idleCount() { return idle_.size(); }

  std::vector<int> running() {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  void finish(Worker& worker) {
    end(worker);
    std::lock_guard lock(mutex_);
    std::erase(running_, worker.pid);
  }

  std::mutex mutex_;
  std::vector<int> running_;  // idle or busy
  // Declared last, so it ends its workers while the list above still stands.
  IdleShelf<Worker> idle_{defaultQuiet, [this](std::vector<Worker>& ending) {
                            for (auto& worker : ending) finish(worker);
                            // What the requests left in the heap goes back to the system too.
                            ::malloc_trim(0);
                          }};
};

enum class Outcome { unavailable, failed };

// The decoded answer to one request, or why there is none. A worker whose
// answer can't be read ends. A kept worker may have died while idle: its
// request is asked once more of a new one.
template <class Answer, class Decode>
std::variant<Answer, Outcome> ask(TextWorkerWire::Job job, const QImage& image, Decode decode) {
  const auto program = MediaModule::folder() / workerName;
  Pool& pool = Pool::shared();
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool reused = false;
    auto worker = pool.take(program, reused);
    if (!worker) return Outcome::unavailable;
    std::optional<Answer> answer;
    if (TextWorkerWire::sendRequest(worker->socket, job, image))
      if (auto frame = TextWorkerWire::receiveFrame(worker->socket)) answer = decode(*frame);
    pool.give(std::move(*worker), answer.has_value());
    if (answer) return std::move(*answer);
    if (!reused) break;
  }
  return Outcome::failed;
}

}  // namespace

std::variant<RecognizedText, RecognitionError> recognize(const QImage& image, bool correctsLanguage, bool smallType) {
  using Job = TextWorkerWire::Job;
  auto job = correctsLanguage ? (smallType ? Job::correctedSmallText : Job::correctedText)
                              : (smallType ? Job::smallText : Job::text);
  auto answer = ask<TextWorkerWire::TextAnswer>(job, image, TextWorkerWire::decodeText);
  if (auto* outcome = std::get_if<Outcome>(&answer))
    return *outcome == Outcome::unavailable ? RecognitionError::textUnavailable : RecognitionError::textFailed;
  return std::get<TextWorkerWire::TextAnswer>(std::move(answer));
}

void prepare(bool correctsLanguage, QSize size) {
  Pool& pool = Pool::shared();
  bool reused = false;
  auto worker = pool.take(MediaModule::folder() / workerName, reused);
  if (!worker) return;
  const bool sent = TextWorkerWire::sendPreparation(worker->socket, correctsLanguage, size);
  pool.give(std::move(*worker), sent);
}

std::variant<std::vector<Rect>, RecognitionError> faces(const QImage& image) {
  auto answer = ask<TextWorkerWire::FacesAnswer>(TextWorkerWire::Job::faces, image, TextWorkerWire::decodeFaces);
  if (auto* outcome = std::get_if<Outcome>(&answer))
    return *outcome == Outcome::unavailable ? RecognitionError::facesUnavailable : RecognitionError::facesFailed;
  return std::get<TextWorkerWire::FacesAnswer>(std::move(answer));
}

void setQuietPeriod(std::chrono::milliseconds quiet) { Pool::shared().setQuiet(quiet); }

void endIdle() { Pool::shared().endIdle(); }

std::size_t idleCount() { return Pool::shared().idleCount(); }

std::vector<int> processes() { return Pool::shared().running(); }

}  // namespace pictrove::TextWorkers
