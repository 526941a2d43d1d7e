#pragma once
// The application's end of the agent link: while it runs it keeps the
// control folder private, publishes connection.json with the link token,
// watches the folder for request files and writes each answer back.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "App/Agents/AgentAttestation.h"
#include "App/Agents/AgentLinkServer.h"

class QSocketNotifier;
class QTimer;

namespace pictrove {

class AgentServer final : public QObject, public AgentLinkServer {
 public:
  // The answer to a request file that can't be read or isn't a request.
  static constexpr std::string_view unreadableRequest = "Pictrove couldn't read the request. Try again.";

  struct Options {
    // The control folder; nothing when no container can be determined.
    std::optional<std::filesystem::path> directory;
    std::optional<std::filesystem::path> socketPath;
    // The application's bundle, as connection.json names it.
    std::optional<std::filesystem::path> bundle;
    // The programs whose announcements count: the bundle's helpers.
    std::vector<std::filesystem::path> helpers;
    // A waiting helper takes its answer at once; one still there after this
    // long was written for a helper that gave up, and is removed.
    std::chrono::milliseconds responseLife = std::chrono::minutes(1);
  };
  // The places from the environment and the bundle around this program.
  static Options standardOptions();

  explicit AgentServer(Options options = standardOptions(), QObject* parent = nullptr);
  ~AgentServer() override;

  void setHandler(AgentRequestHandler handler) override;
  void start() override;
  void stop() override;
  std::optional<std::string> problem() const override { return problem_; }

  bool isRunning() const { return watchFd_ >= 0; }
  const std::optional<std::filesystem::path>& directory() const { return options_.directory; }
  // One pass over the control folder; the folder watch runs it on every change.
  void receive();

 private:
  std::optional<std::string> readRequest(const std::filesystem::path& path) const;
  void answer(const std::filesystem::path& responseFile, const AgentWireResponse& response);
  void startWatch(const std::filesystem::path& folder);
  // Removes the answers older than their life and waits for the next one.
  void removeStaleAnswers();

  Options options_;
  AgentRequestHandler handler_;
  std::optional<std::string> problem_;
  std::string token_;
  int watchFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::set<std::string> handling_;
  AgentAttestation attestation_;
  // One timer for all answers waiting to expire: they are found again by
  // their age, so nothing is kept per answer.
  QTimer* staleAnswers_ = nullptr;
};

}  // namespace pictrove
