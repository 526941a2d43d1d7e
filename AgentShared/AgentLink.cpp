#include "AgentShared/AgentLink.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
void attest(const std::string& id, const std::string& digest) {
  auto path = AgentEndpoint::socketPath();
  if (!path) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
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
      char acknowledgement = 0;
      [[maybe_unused]] auto n = ::recv(fd, &acknowledgement, 1, 0);
    }
  }
  ::close(fd);
}

// Wakes when an answer is moved into the control folder (the application
// writes each one aside and renames it into place); without the watch the
// wait falls back to polling every 100 ms. Every waiting helper watches the
// same folder, so nothing else (requests being written, answers being
// removed) wakes them all.
class FolderWatch {
 public:
  explicit FolderWatch(const std::filesystem::path& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Whether `name` may have arrived: it was named, events were lost, or
  // there is no watch to tell (then also after each wait).
  bool wait(int milliseconds, const std::string& name) {
    if (fd_ < 0) {
      ::usleep(static_cast<useconds_t>(milliseconds) * 1000);
      return true;
    }
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, milliseconds) <= 0) return true;
    return AgentFiles::eventsName(fd_, [&](std::string_view entry) { return entry == name; });
  }

 private:
  int fd_ = -1;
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

  // Watching before the request exists, so an answer can't slip past.
  FolderWatch watch(*folder);
  attest(id, AgentEndpoint::digest(data));
  if (auto error = AgentFiles::writeNew(cleanup.request, data))
    return AgentWireResponse::failure(AgentExitCode::failed, "Couldn't send the request: " + error.message(), json);

  const auto deadline = Clock::now() + answerLimit;
  // Every answer wakes every waiting helper: whether the
  // application still runs (a look at its program and its bundle) is asked
  // at most once a poll, not for each of them. The connection's check has
  // just seen it run, so the first look is a poll from now.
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
