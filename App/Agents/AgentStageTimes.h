#pragma once
// Where the time of an agent request goes, for the round-trip benchmark: the
// moment each stage of the request ends, appended as one line per request to
// the file that PICTROVE_AGENT_TIMES names. Without that variable nothing is
// kept or written; nothing of it reaches the agent.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Base/Environment.h"

namespace pictrove {

class AgentStageTimes {
 public:
  static constexpr const char* variable = "PICTROVE_AGENT_TIMES";
  using Clock = std::chrono::system_clock;

  explicit AgentStageTimes(std::optional<std::filesystem::path> file = std::nullopt) : file_(std::move(file)) {}
  static AgentStageTimes fromEnvironment(const Environment& environment);

  bool isOn() const { return file_.has_value(); }
  // Starts the record of one request, dropping one left unfinished.
  void begin(std::string_view action, Clock::time_point at = Clock::now());
  // The end of a stage; a stage may end on another thread and be marked later.
  void mark(std::string_view stage, Clock::time_point at = Clock::now());
  // Appends "<action> <stage>=<microseconds since 1970> ..." and forgets the record.
  void finish();

 private:
  std::optional<std::filesystem::path> file_;
  std::string line_;
};

// Stage ends seen on a worker thread, marked in the request's times on the
// GUI thread with the answer.
class StageMarks {
 public:
  void mark(std::string_view stage, AgentStageTimes::Clock::time_point at = AgentStageTimes::Clock::now()) {
    ends_.emplace_back(std::string(stage), at);
  }
  void markIn(AgentStageTimes& times) const {
    for (const auto& [stage, at] : ends_) times.mark(stage, at);
  }

 private:
  std::vector<std::pair<std::string, AgentStageTimes::Clock::time_point>> ends_;
};

}  // namespace pictrove
