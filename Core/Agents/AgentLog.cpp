/*
 * Keeps the log within its cap: a new entry goes in at the front, so cutting the tail drops the
 * oldest.
 */
#include "Core/Agents/AgentLog.h"

namespace pictrove {

AgentLog::AgentLog(std::vector<AgentLogEntry> list) : entries(std::move(list)) {
  if (entries.size() > limit) entries.resize(limit);
}

void AgentLog::add(AgentLogEntry entry) {
  entries.insert(entries.begin(), std::move(entry));
  if (entries.size() > limit) entries.resize(limit);
}

}  // namespace pictrove
