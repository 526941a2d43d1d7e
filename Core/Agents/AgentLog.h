#pragma once
// The agents' request log in memory: newest first, at most 200 entries.
#include <cstddef>
#include <vector>

#include "Core/Agents/AgentLogEntry.h"

namespace pictrove {

struct AgentLog {
  static constexpr std::size_t limit = 200;

  std::vector<AgentLogEntry> entries;  // newest first

  AgentLog() = default;
  // Keeps the first (newest) 200.
  explicit AgentLog(std::vector<AgentLogEntry> entries);

  // Adds the newest entry and drops the oldest beyond the limit.
  void add(AgentLogEntry entry);
  void clear() { entries.clear(); }

  friend bool operator==(const AgentLog&, const AgentLog&) = default;
};

}  // namespace pictrove
