#include "AgentShared/AgentLink.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "AgentShared/AgentBundle.h"
#include "AgentShared/AgentEndpoint.h"
#include "AgentShared/AgentFiles.h"
#include "AgentShared/ProcessInfo.h"
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentConnection.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Core/Base/Uuid.h"

namespace pictrove::AgentLink {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto answerLimit = std::chrono::seconds(300);
constexpr int pollMilliseconds = 100;
constexpr std::size_t connectionLimit = 4095;

// The trusted connection file: a private file of this user, naming a running
// copy of the application from our own bundle.
std::optional<AgentConnection> readConnection(const std::filesystem::path& folder,
                                              const std::filesystem::path& bundle) {
  auto bytes = AgentFiles::readPrivately(folder / std::string(AgentEndpoint::connectionFileName),
                                         {.maxBytes = connectionLimit, .ownerOnly = true});
  if (!bytes) return std::nullopt;
  auto value = json::parse(*bytes);
  if (!value) return std::nullopt;
  auto connection = AgentConnection::fromJson(*value);
  if (!connection || connection->version != 1 || connection->token.size() < 32) return std::nullopt;
  auto running = AgentBundle::ofRunningApplication(connection->processID);
  if (!running || *running != bundle) return std::nullopt;
  return connection;
}

AgentWireResponse whyNoConnection(const std::filesystem::path& bundle, bool json) {
  auto running = AgentBundle::runningApplications(AgentEndpoint::container());
  if (running.empty())
    return AgentWireResponse::failure(AgentExitCode::appNotRunning, "Pictrove isn't running. Open it, then try again.",
                                      json);
  for (const auto& other : running)
    if (other == bundle)
      return AgentWireResponse::failure(AgentExitCode::turnedOff,
                                        "Agents is off. Turn it on in Pictrove Settings, Agents.", json);
  return AgentWireResponse::failure(AgentExitCode::appNotRunning,
                                    "Another copy of Pictrove is running. Use the " +
                                        std::string(AgentCommandLine::toolName) + " tool inside the copy that is open.",
                                    json);
}

// Announces the request on the attestation socket and waits briefly for the
// acknowledgement; every failure is silent, since the request goes anyway.
// Gives the acknowledged connection, on which the application later says
// that the answer is in, or -1.
int attest(const std::string& id, const std::string& digest) {
  auto path = AgentEndpoint::socketPath();
  if (!path) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path->c_str(), path->native().size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = id + " " + digest + "\n";
    // MSG_NOSIGNAL: a closed peer must not raise SIGPIPE in the helper.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
      char byte = 0;
      if (::recv(fd, &byte, 1, 0) == 1 && byte == AgentEndpoint::acknowledgement) return fd;
    }
  }
  ::close(fd);
  return -1;
}

// Wakes when the answer may be in. The application says so on the
// announcement's connection, which wakes this helper alone. Without that
// connection, or once it closes unsaid, the wait watches the control folder
// for answers moved into it (the application writes each one aside and
// renames it into place), which wakes every helper watching; without the
// watch too, it polls every 100 ms.
class AnswerWait {
 public:
  // `told` is the acknowledged connection or -1; the watch is taken now when
  // there is none, before the request exists, so an answer can't slip past.
  AnswerWait(const std::filesystem::path& folder, int told) : folder_(folder), told_(told) {
    if (told_ < 0) watchFolder();
  }
  ~AnswerWait() {
    if (told_ >= 0) ::close(told_);
    if (watch_ >= 0) ::close(watch_);
  }
  AnswerWait(const AnswerWait&) = delete;
  AnswerWait& operator=(const AnswerWait&) = delete;

  // Whether `name` may have arrived: the application said so, the watch
  // named it or lost events, the connection closed unsaid (the watch begins
  // then, after the answer may have come), or nothing can tell (then also
  // after each wait).
  bool wait(int milliseconds, const std::string& name) {
    if (told_ >= 0) {
      pollfd entry{told_, POLLIN, 0};
      if (::poll(&entry, 1, milliseconds) <= 0) return true;
      char byte = 0;
      const ssize_t n = ::recv(told_, &byte, 1, MSG_DONTWAIT);
      if (n == 1) return byte == AgentEndpoint::answerIsIn;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
      ::close(told_);
      told_ = -1;
      watchFolder();
      return true;
    }
    if (watch_ < 0) {
      ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
      return true;
    }
    pollfd entry{watch_, POLLIN, 0};
    if (::poll(&entry, 1, milliseconds) <= 0) return true;
    return AgentFiles::eventsName(watch_, [&](std::string_view entry) { return entry == name; });
  }

 private:
  void watchFolder() {
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0 && ::inotify_add_watch(watch_, folder_.c_str(), IN_MOVED_TO) < 0) {
      ::close(watch_);
      watch_ = -1;
    }
  }

  std::filesystem::path folder_;
  int told_ = -1;
  int watch_ = -1;
};

// The answer once it is there; `tooLarge` when one is there but is larger
// than any answer the application gives, so waiting longer won't help.
std::optional<AgentWireResponse> readResponse(const std::filesystem::path& path, bool& tooLarge) {
  auto bytes = AgentFiles::readPrivately(path, {.maxBytes = AgentWireResponse::maxBytes});
  if (!bytes) {
    struct stat info {};
    tooLarge = ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               std::size_t(info.st_size) > AgentWireResponse::maxBytes;
    return std::nullopt;
  }
  auto value = json::parse(*bytes);
  if (!value) return std::nullopt;
  return AgentWireResponse::fromJson(*value);
}

// Removes the request and its answer whichever way the wait ends.
struct Cleanup {
  std::filesystem::path request, response;
  ~Cleanup() {
    ::unlink(request.c_str());
    ::unlink(response.c_str());
  }
};

}  // namespace

AgentWireResponse send(const std::vector<std::string>& words, AgentChannel channel, const std::string& client,
                       const std::string& workingDirectory, bool json) {
  // Named by the path it came from, so a long-running helper (the MCP server)
  // still finds its bundle after an upgrade replaced it.
  auto bundle = AgentBundle::ofHelper(ProcessInfo::executable(::getpid()).value_or("/proc/self/exe"));
  if (!bundle)
    return AgentWireResponse::failure(AgentExitCode::failed,
                                      "Run the " + std::string(AgentCommandLine::toolName) +
                                          " tool that comes inside the Pictrove bundle.",
                                      json);
  auto folder = AgentEndpoint::directory();
  if (!folder)
    return AgentWireResponse::failure(AgentExitCode::failed,
                                      "The local agent connection is unavailable. Use a signed copy of Pictrove.", json);
  auto connection = readConnection(*folder, *bundle);
  if (!connection) return whyNoConnection(*bundle, json);

  const std::string id = Uuid::random().string();
  Cleanup cleanup{*folder / (id + ".request"), *folder / (id + ".response")};

  AgentWireRequest request{connection->token, channel, client, words, workingDirectory};
  std::string data;
  try {
    data = json::dump(request.toJson());
  } catch (const std::exception& error) {
    return AgentWireResponse::failure(AgentExitCode::failed, std::string("Couldn't send the request: ") + error.what(),
                                      json);
  }
  if (data.size() > AgentWireRequest::maxBytes)
    return AgentWireResponse::failure(AgentExitCode::usage, "The request is too large.", json);

  AnswerWait watch(*folder, attest(id, AgentEndpoint::digest(data)));
  if (auto error = AgentFiles::writeNew(cleanup.request, data))
    return AgentWireResponse::failure(AgentExitCode::failed, "Couldn't send the request: " + error.message(), json);

  const auto deadline = Clock::now() + answerLimit;
  // Whether the application still runs (a look at its program and its
  // bundle) is asked at most once a poll, not at every wake-up. The
  // connection's check has just seen it run, so the first look is a poll
  // from now.
  auto nextLook = Clock::now() + std::chrono::milliseconds(pollMilliseconds);
  const std::string answerName = id + ".response";
  for (bool look = true;; look = watch.wait(pollMilliseconds, answerName)) {
    if (Clock::now() >= deadline)
      return AgentWireResponse::failure(AgentExitCode::timedOut,
                                        "Pictrove didn't answer in time. Check the app before trying again.", json);
    if (look) {
      bool tooLarge = false;
      if (auto response = readResponse(cleanup.response, tooLarge)) return *response;
      if (tooLarge)
        return AgentWireResponse::failure(
            AgentExitCode::failed,
            "Pictrove's answer was larger than " + std::to_string(AgentWireResponse::maxBytes >> 20) +
                " MB, so it wasn't read.",
            json);
    }
    if (Clock::now() >= nextLook) {
      if (!AgentBundle::ofRunningApplication(connection->processID))
        return AgentWireResponse::failure(AgentExitCode::appNotRunning, "Pictrove quit before it answered.", json);
      nextLook = Clock::now() + std::chrono::milliseconds(pollMilliseconds);
    }
  }
}

}  // namespace pictrove::AgentLink
