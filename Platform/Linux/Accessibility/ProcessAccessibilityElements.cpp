/*
 * Runs the accessibility calls in a child process and talks to it over a socket pair. Each public
 * method builds a request, passes it to ask() with a time limit, and unpacks the answer, falling
 * back to an empty or unknown result. ask() starts the reader when none is running and stops it
 * after any failure, so the next call begins with a fresh one. Answers carry no number and are
 * matched to requests by order alone, so only one request may be under way at a time.
 */
#include "Platform/Linux/Accessibility/ProcessAccessibilityElements.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "Platform/Linux/Accessibility/AccessibilityElementsWire.h"

extern char** environ;

namespace pictrove {

namespace Wire = AccessibilityElementsWire;

ProcessAccessibilityElements::ProcessAccessibilityElements(std::filesystem::path program)
    : program_(std::move(program)) {}

ProcessAccessibilityElements::~ProcessAccessibilityElements() { stop(); }

// For an application at /opt/app/viewer this gives /opt/app/Helpers/pictrove-elements.
std::filesystem::path ProcessAccessibilityElements::besideApplication() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return self.parent_path() / "Helpers" / "pictrove-elements";
}

bool ProcessAccessibilityElements::start() {
  int ends[2];
  // Close-on-exec keeps both ends out of started programs; the copies dup2 makes on 0 and 1 lack
  // the flag and stay open in the reader.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The reader reads requests on its standard input and answers on its
  // standard output; its warnings go where ours do.
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals pass to a started program, so the reader gets an empty mask and
  // the default SIGPIPE.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  // It ends by the broken pipe when we are gone while it answers.
  sigaddset(&pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe);
  std::string path = program_.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  // Our copy of the reader's end is closed by now; were it open, we would never see end of file
  // when the reader exits.
  if (error != 0) {
    ::close(ends[0]);
    return false;
  }
  pid_ = pid;
  socket_ = ends[0];
  buffer_.clear();
  return true;
}

// Can be called repeatedly, or with no reader running. Waiting after the kill reaps the child,
// which would otherwise stay a zombie.
void ProcessAccessibilityElements::stop() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    // A reader stuck in a call to a program that stopped answering would
    // keep us waiting: it goes at once.
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  buffer_.clear();
}

std::optional<Json> ProcessAccessibilityElements::ask(const Json& request, int milliseconds) {
  if (socket_ < 0 && !start()) return std::nullopt;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds + graceMilliseconds);
  std::string line = Wire::line(request);
  for (std::size_t sent = 0; sent < line.size();) {
    // A send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a vanished reader
    // into an error instead of a SIGPIPE that would end the application.
    ssize_t n = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      stop();
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(n);
  }
  while (true) {
    if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      Json answer = Json::parse(std::string_view(buffer_).substr(0, end), nullptr, false);
      buffer_.erase(0, end + 1);
      // Only text that isn't JSON ends the reader here; JSON of the wrong shape is left to the
      // value functions.
      if (answer.is_discarded()) {
        stop();
        return std::nullopt;
      }
      return answer;
    }
    // Worked out anew on each pass, so partial reads and interrupted calls don't extend the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd readable{socket_, POLLIN, 0};
    int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the reader closed its end.
    if (n <= 0) break;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    // An answer is a few kilobytes at most; more is no reader of ours.
    if (buffer_.size() > 4 * 1024 * 1024) break;
  }
  // Late, gone or babbling: its answer would come to the next request.
  stop();
  return std::nullopt;
}

bool ProcessAccessibilityElements::allowed() {
  std::optional<Json> answer = ask(Wire::allowedRequest(), 2 * timeoutMilliseconds);
  return answer && Wire::allowedValue(*answer).value_or(false);
}

std::vector<AccessibilityNode> ProcessAccessibilityElements::chain(Point point, std::int32_t pid) {
  // The reader checks its own limit between bus calls, so a call begun just before it may run
  // over; the added timeout allows for that.
  std::optional<Json> answer = ask(Wire::chainRequest(point, pid), chainMilliseconds + timeoutMilliseconds);
  if (!answer) return {};
  return Wire::chainValue(*answer).value_or(std::vector<AccessibilityNode>());
}

SecureInput::FocusedField ProcessAccessibilityElements::focusedField(std::int32_t pid) {
  std::optional<Json> answer = ask(Wire::focusRequest(pid), focusMilliseconds + timeoutMilliseconds);
  if (!answer) return SecureInput::FocusedField::unknown;
  return Wire::focusValue(*answer).value_or(SecureInput::FocusedField::unknown);
}

std::optional<std::string> ProcessAccessibilityElements::addressField(const std::optional<std::string>& windowTitle) {
  std::optional<Json> answer = ask(Wire::addressRequest(windowTitle), addressMilliseconds + timeoutMilliseconds);
  if (!answer) return std::nullopt;
  // A damaged answer and a reader that found no address both end as none.
  return Wire::addressValue(*answer).value_or(std::nullopt);
}

}  // namespace pictrove
