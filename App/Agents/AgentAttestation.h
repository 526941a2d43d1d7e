#pragma once
// The attestation socket: before writing a request, a helper announces the
// request's identifier and digest here. An announcement counts only from a
// process of this user whose program is one of our bundle's helpers; the
// program on whose behalf it runs is then named and remembered for the
// request. Naming is not admission: a request without a matching
// announcement is still served, only without a caller name.
//
// Connections are served side by side, each within its own deadline, and a
// few at most from one process, so idle peers can't keep helpers waiting;
// when other programs fill every place, a helper takes the oldest one's.
//
// A helper's acknowledged connection stays open until its answer is in: one
// more byte then wakes that helper alone, where a watch of the folder would
// wake every waiting helper for each answer. A helper that sees the
// connection close without it watches the folder instead.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "App/Agents/SystemPrograms.h"
#include "Core/Agents/AgentCaller.h"

namespace pictrove {

class AgentAttestation {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    // Where to listen; nothing means the socket is not offered.
    std::optional<std::filesystem::path> socketPath;
    // The programs whose announcements count, links resolved: our bundle's
    // Helpers/pictrove and Helpers/pictrove-mcp. None means no socket.
    std::vector<std::filesystem::path> helpers;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // Helpers waiting to be told of their answer, at most (one at least);
    // the one waiting longest is let go (and watches the folder) when
    // another comes.
    std::size_t waiterLimit = 128;
    // What the system says of the programs above a helper.
    SystemPrograms system;
  };

  // The helpers of the bundle, as the peer check compares them.
  static std::vector<std::filesystem::path> helpersOf(const std::filesystem::path& bundle);

  explicit AgentAttestation(Options options);
  ~AgentAttestation();
  AgentAttestation(const AgentAttestation&) = delete;
  AgentAttestation& operator=(const AgentAttestation&) = delete;

  // Starting while listening and stopping while stopped do nothing; neither
  // reports anything, and a socket that can't be set up leaves it off.
  void start();
  void stop();
  bool isListening() const { return listenFd_ >= 0; }

  // The caller announced for the request, when the digest of `data` equals
  // the announced one. The announcement is used up either way.
  std::optional<AgentCaller> caller(const std::string& requestID, std::string_view data);

  // Tells the helper that announced the request that its answer is in place,
  // and lets it go. Never blocks; nothing happens for a request nobody waits on.
  void answered(const std::string& requestID);

  // The program that runs a helper whose parent is `parent`: the first
  // process from there up that is not one of the system's shells and
  // launchers, named by its executable's path (and what it runs, when that is
  // more), known by its executable's file, and remembered only where it was
  // established to run no code handed to it.
  static std::optional<AgentCaller> callerFrom(pid_t parent, const SystemPrograms& system);

  // Open connections at most, from one process and in all.
  static constexpr std::size_t connectionsPerPeer = 4;
  static constexpr std::size_t connectionLimit = 64;

 private:
  struct Announcement {
    std::string digest;
    AgentCaller caller;
    Clock::time_point date;
  };
  struct Connection;
  struct Waiter {
    int fd = -1;
    Clock::time_point since;
  };

  void serve();
  void accept(std::vector<Connection>& connections);
  // False once the connection is done with.
  bool read(Connection& connection);
  // Whether the announcement counted; its connection is then kept to tell
  // the helper of its answer.
  bool announced(Connection& connection, const std::string& line);
  // Under the lock; gives the connections let go, to be closed after it.
  std::vector<int> keepWaiter(const std::string& requestID, int fd, Clock::time_point now);
  bool isOwnHelper(const std::string& program) const;

  Options options_;
  std::mutex lock_;
  std::map<std::string, Announcement> verified_;
  std::map<std::string, Waiter> waiters_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace pictrove
