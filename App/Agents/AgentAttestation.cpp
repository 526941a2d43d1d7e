#include "App/Agents/AgentAttestation.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/ProcessInfo.h"
#include "Core/Agents/AgentCallerIdentity.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

namespace {

constexpr std::size_t lineLimit = 200;  // a line is at most 199 bytes before its line feed
constexpr auto connectionDeadline = std::chrono::seconds(1);
constexpr auto announcementLife = std::chrono::seconds(600);

// One line within the connection's overall deadline, so a peer that trickles
// bytes can't hold the socket longer than a slow one.
std::optional<std::string> readLine(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + connectionDeadline;
  std::string bytes;
  while (bytes.size() < lineLimit) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[lineLimit];
    ssize_t n = ::recv(fd, chunk, lineLimit - bytes.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (auto end = bytes.find('\n'); end != std::string::npos) {
      bytes.resize(end);
      if (!Unicode::isValidUtf8(bytes)) return std::nullopt;
      return bytes;
    }
  }
  return std::nullopt;
}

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

bool AgentAttestation::isPassThrough(std::string_view name) {
  static constexpr std::array<std::string_view, 16> names{"sh",  "bash",  "zsh",  "fish",         "dash",  "ksh",
                                                          "tcsh", "csh",  "env",  "login",        "sandbox-exec",
                                                          "nohup", "nice", "timeout", "xargs", "script"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

AgentAttestation::AgentAttestation(Options options) : options_(std::move(options)) {}

AgentAttestation::~AgentAttestation() { stop(); }

void AgentAttestation::start() {
  if (listenFd_ >= 0 || options_.helpers.empty() || !options_.socketPath) return;
  const auto& path = *options_.socketPath;
  if (path.native().size() >= AgentEndpoint::socketPathLimit) return;
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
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
}

void AgentAttestation::serve() {
  // One connection at a time; stop() wakes the loop through the event counter.
  for (;;) {
    std::array<pollfd, 2> entries{pollfd{listenFd_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}};
    if (::poll(entries.data(), entries.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[1].revents != 0) return;
    if (entries[0].revents & POLLIN) acceptOne();
  }
}

void AgentAttestation::acceptOne() {
  int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  ucred peer{};
  socklen_t size = sizeof peer;
  bool recorded = false;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer) {
    auto line = readLine(fd);
    auto pieces = line ? piecesAtSpaces(*line) : std::vector<std::string>{};
    if (pieces.size() == 2 && Uuid::parse(pieces[0]) && pieces[1].size() == 64 && peer.uid == ::geteuid() &&
        isOwnHelper(peer.pid)) {
      if (auto name = callerAbove(peer.pid)) {
        const auto now = options_.now();
        std::lock_guard guard(lock_);
        std::erase_if(verified_, [&](const auto& entry) { return now - entry.second.date >= announcementLife; });
        verified_[pieces[0]] = Announcement{pieces[1], *name, now};
        recorded = true;
      }
    }
  }
  if (recorded) {
    const char acknowledgement = 1;
    [[maybe_unused]] auto n = ::send(fd, &acknowledgement, 1, MSG_NOSIGNAL);
  }
  ::close(fd);
}

bool AgentAttestation::isOwnHelper(pid_t pid) const {
  auto program = ProcessInfo::executable(pid);
  if (!program) return false;
  for (const auto& helper : options_.helpers)
    if (*program == helper.native()) return true;
  return false;
}

std::optional<std::string> AgentAttestation::callerAbove(pid_t pid) {
  auto current = ProcessInfo::parent(pid);
  // A process tree is shallow; the bound only guards against a strange /proc.
  for (int depth = 0; current && depth < 256; ++depth) {
    if (*current < 2) return std::nullopt;
    auto program = ProcessInfo::executable(*current);
    if (!program) return std::nullopt;
    if (!isPassThrough(std::filesystem::path(*program).filename().native())) {
      return AgentCallerIdentity::name(*program, ProcessInfo::arguments(*current),
                                       ProcessInfo::workingDirectory(*current).value_or(""));
    }
    current = ProcessInfo::parent(*current);
  }
  return std::nullopt;
}

std::optional<std::string> AgentAttestation::caller(const std::string& requestID, std::string_view data) {
  std::lock_guard guard(lock_);
  auto found = verified_.find(requestID);
  if (found == verified_.end()) return std::nullopt;
  std::optional<std::string> name;
  if (found->second.digest == AgentEndpoint::digest(data)) name = found->second.caller;
  verified_.erase(found);
  return name;
}

}  // namespace pictrove
