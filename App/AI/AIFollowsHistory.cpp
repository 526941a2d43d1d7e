/*
 * Connects the history service's signals to the AI controller and, for moved captures, to Send to
 * Agent too. The handlers hold plain references, so both receivers must outlive `context` or the
 * history, whichever goes first and ends the connections.
 */
#include "App/AI/AIFollowsHistory.h"

#include <string>

#include <QObject>

#include "App/AI/AIController.h"
#include "App/History/HistoryService.h"
#include "App/SendToAgent/SendToAgentService.h"

namespace pictrove {

void followHistory(HistoryService& history, AIController& ai, SendToAgentService& sendToAgent, QObject& context) {
  QObject::connect(&history, &HistoryService::captureRemembered, &context,
                   [&ai](const HistoryEntry& entry) { ai.captureRemembered(entry); });
  QObject::connect(&history, &HistoryService::captureMoved, &context,
                   [&ai, &sendToAgent](const std::string& from, const std::string& to) {
                     ai.captureMoved(from, to);
                     sendToAgent.captureMoved(from, to);
                   });
  // A repointed entry changes its path in the index just as a moved file does, but Send to Agent
  // isn't told.
  QObject::connect(&history, &HistoryService::entryRepointed, &context,
                   [&ai](const std::string& from, const std::string& to) { ai.captureMoved(from, to); });
  QObject::connect(&history, &HistoryService::capturesForgotten, &context, [&ai] { ai.historyChanged(); });
  QObject::connect(&history, &HistoryService::cleared, &context, [&ai] { ai.clearIndex(); });
}

}  // namespace pictrove
