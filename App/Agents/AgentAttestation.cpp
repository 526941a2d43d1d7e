#include "App/Agents/AgentAttestation.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/ProcessInfo.h"
#include "App/Agents/AgentCallerExamination.h"
#include "Core/Agents/AgentCallerTrust.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

namespace {

constexpr std::size_t lineLimit = 200;  // a line is at most 199 bytes before its line feed
constexpr auto connectionDeadline = std::chrono::seconds(1);
constexpr auto announcementLife = std::chrono::seconds(600);
// As long as a helper waits for its answer.
constexpr auto waiterLife = std::chrono::seconds(300);

std::vector<std::string> piecesAtSpaces(const std::string& line) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= line.size()) {
    auto end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    if (end > start) pieces.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::vector<std::filesystem::path> AgentAttestation::helpersOf(const std::filesystem::path& bundle) {
  std::vector<std::filesystem::path> helpers;
  for (const char* name : {"pictrove", "pictrove-mcp"}) {
    std::error_code error;
    auto real = std::filesystem::canonical(bundle / "Helpers" / name, error);
    if (!error) helpers.push_back(real);
  }
  return helpers;
}

AgentAttestation::AgentAttestation(Options options) : options_(std::move(options)) {}

AgentAttestation::~AgentAttestation() { stop(); }

void AgentAttestation::start() {
  if (listenFd_ >= 0 || options_.helpers.empty() || !options_.socketPath) return;
  const auto& path = *options_.socketPath;
  if (path.native().size() >= AgentEndpoint::socketPathLimit) return;
  ::unlink(path.c_str());
  // Not blocking: accept() takes every waiting connection until none is left.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return;
  }
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    ::close(fd);
    return;
  }
  listenFd_ = fd;
  thread_ = std::thread([this] { serve(); });
}

void AgentAttestation::stop() {
  if (listenFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = wakeFd_ = -1;
    if (options_.socketPath) ::unlink(options_.socketPath->c_str());
  }
  std::lock_guard guard(lock_);
  verified_.clear();
  for (const auto& [id, waiter] : std::exchange(waiters_, {})) ::close(waiter.fd);
}

// One open connection: who connected, as seen when it was accepted, and what
// it has sent so far.
struct AgentAttestation::Connection {
  int fd = -1;
  pid_t pid = 0;
  std::string program;
  std::uint64_t startTime = 0;
  std::string bytes;
  std::chrono::steady_clock::time_point deadline;
  bool helper = false;  // one of our helpers when it connected
};

void AgentAttestation::serve() {
  // Every connection within its own deadline, so a silent or trickling peer
  // holds up nobody else; stop() wakes the loop through the event counter.
  std::vector<Connection> connections;
  for (;;) {
    std::vector<pollfd> entries{pollfd{listenFd_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}};
    auto now = std::chrono::steady_clock::now();
    int timeout = -1;
    for (const auto& connection : connections) {
      entries.push_back(pollfd{connection.fd, POLLIN, 0});
      auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - now).count();
      left = std::max<long long>(left, 0);
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    if (::poll(entries.data(), entries.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (entries[1].revents != 0) break;
    now = std::chrono::steady_clock::now();
    std::vector<Connection> open;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      auto& connection = connections[i];
      bool keep = entries[i + 2].revents == 0 || read(connection);
      if (keep && now >= connection.deadline) keep = false;
      if (keep) {
        open.push_back(std::move(connection));
      } else if (connection.fd >= 0) {
        ::close(connection.fd);
      }
    }
    connections = std::move(open);
    if (entries[0].revents & POLLIN) accept(connections);
  }
  for (const auto& connection : connections) ::close(connection.fd);
}

void AgentAttestation::accept(std::vector<Connection>& connections) {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t size = sizeof peer;
    bool taken = false;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
        peer.uid == ::geteuid() &&
        std::count_if(connections.begin(), connections.end(),
                      [&](const Connection& other) { return other.pid == peer.pid; }) < long(connectionsPerPeer)) {
      // The program as it is now, before the peer could send its line and
      // then replace itself with one of our helpers.
      auto program = ProcessInfo::executable(peer.pid);
      auto started = ProcessInfo::startTime(peer.pid);
      if (program && started) {
        const bool helper = isOwnHelper(*program);
        // Other programs can fill every place; one of our helpers then takes
        // the place of the longest-waiting connection that is not a helper.
        if (connections.size() >= connectionLimit && helper) {
          auto oldest = connections.end();
          for (auto it = connections.begin(); it != connections.end(); ++it)
            if (!it->helper && (oldest == connections.end() || it->deadline < oldest->deadline)) oldest = it;
          if (oldest != connections.end()) {
            ::close(oldest->fd);
            connections.erase(oldest);
          }
        }
        if (connections.size() < connectionLimit) {
          connections.push_back(Connection{fd, peer.pid, *program, *started, {},
                                           std::chrono::steady_clock::now() + connectionDeadline, helper});
          taken = true;
        }
      }
    }
    if (!taken) ::close(fd);
  }
}

bool AgentAttestation::read(Connection& connection) {
  char chunk[lineLimit];
  ssize_t n = ::recv(connection.fd, chunk, lineLimit - connection.bytes.size(), 0);
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) return false;
  connection.bytes.append(chunk, static_cast<std::size_t>(n));
  if (auto end = connection.bytes.find('\n'); end != std::string::npos) {
    std::string line = connection.bytes.substr(0, end);
    // A kept connection is the waiter's now.
    if (Unicode::isValidUtf8(line) && announced(connection, line)) connection.fd = -1;
    return false;
  }
  return connection.bytes.size() < lineLimit;
}

bool AgentAttestation::announced(Connection& connection, const std::string& line) {
  auto pieces = piecesAtSpaces(line);
  if (pieces.size() != 2 || !Uuid::parse(pieces[0]) || pieces[1].size() != 64) return false;
  // Still the process that connected, running the same program: one that
  // announced and then started a helper in its place is refused.
  auto status = ProcessInfo::status(connection.pid);
  if (ProcessInfo::executable(connection.pid) != connection.program || !status ||
      status->startTime != connection.startTime || !isOwnHelper(connection.program))
    return false;
  auto caller = callerFrom(status->parent, options_.system);
  if (!caller) return false;
  // Kept before the acknowledgement, which lets the helper write its request:
  // an answer given at once then finds its helper. Acknowledged under the
  // lock (the socket doesn't block): a helper that gave up waiting and sent
  // its request may be answered meanwhile, and its connection told and closed
  // only after this. A helper gone before the acknowledgement is let go at
  // its answer or with the old ones.
  std::vector<int> released;
  {
    const auto now = options_.now();
    std::lock_guard guard(lock_);
    std::erase_if(verified_, [&](const auto& entry) { return now - entry.second.date >= announcementLife; });
    verified_[pieces[0]] = Announcement{pieces[1], *caller, now};
    released = keepWaiter(pieces[0], connection.fd, now);
    [[maybe_unused]] auto n = ::send(connection.fd, &AgentEndpoint::acknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  for (int fd : released) ::close(fd);
  return true;
}

std::vector<int> AgentAttestation::keepWaiter(const std::string& requestID, int fd, Clock::time_point now) {
  std::vector<int> released;
  std::erase_if(waiters_, [&](const auto& entry) {
    if (now - entry.second.since < waiterLife) return false;
    released.push_back(entry.second.fd);
    return true;
  });
  if (auto same = waiters_.find(requestID); same != waiters_.end()) {
    released.push_back(same->second.fd);
    waiters_.erase(same);
  }
  while (!waiters_.empty() && waiters_.size() >= options_.waiterLimit) {
    auto oldest = std::min_element(waiters_.begin(), waiters_.end(),
                                   [](const auto& a, const auto& b) { return a.second.since < b.second.since; });
    released.push_back(oldest->second.fd);
    waiters_.erase(oldest);
  }
  waiters_[requestID] = Waiter{fd, now};
  return released;
}

void AgentAttestation::answered(const std::string& requestID) {
  int fd = -1;
  {
    std::lock_guard guard(lock_);
    auto found = waiters_.find(requestID);
    if (found == waiters_.end()) return;
    fd = found->second.fd;
    waiters_.erase(found);
  }
  // The socket doesn't block, and one byte always fits; a helper gone
  // meanwhile is no matter.
  [[maybe_unused]] auto n = ::send(fd, &AgentEndpoint::answerIsIn, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

bool AgentAttestation::isOwnHelper(const std::string& program) const {
  for (const auto& helper : options_.helpers)
    if (program == helper.native()) return true;
  return false;
}

std::optional<AgentCaller> AgentAttestation::callerFrom(pid_t parent, const SystemPrograms& system) {
  pid_t current = parent;
  // A process tree is shallow; the bound only guards against a strange /proc.
  for (int depth = 0; depth < 256; ++depth) {
    if (current < 2) return std::nullopt;
    auto program = ProcessInfo::program(current);
    auto status = ProcessInfo::status(current);
    if (!program || !status) return std::nullopt;
    if (!system.isPassThrough(*program)) {
      // Named and told apart only by what it can't change without starting
      // another program: never by its command line, which is its own memory.
      const AgentCallerFacts facts = AgentCallerExamination::facts(current, *program, system);
      AgentCaller caller;
      caller.name = AgentCallerTrust::name(program->path, facts);
      caller.processID = current;
      caller.startTime = static_cast<std::int64_t>(status->startTime);
      caller.executable = AgentProgramFile{static_cast<std::int64_t>(program->device),
                                           static_cast<std::int64_t>(program->inode), program->owner};
      caller.mayBeRemembered = AgentCallerTrust::verdict(facts) == AgentCallerTrust::Verdict::established;
      return caller;
    }
    current = status->parent;
  }
  return std::nullopt;
}

std::optional<AgentCaller> AgentAttestation::caller(const std::string& requestID, std::string_view data) {
  std::lock_guard guard(lock_);
  auto found = verified_.find(requestID);
  if (found == verified_.end()) return std::nullopt;
  std::optional<AgentCaller> name;
  if (found->second.digest == AgentEndpoint::digest(data)) name = found->second.caller;
  verified_.erase(found);
  return name;
}

}  // namespace pictrove
