#pragma once
// The history's changes told to the AI's index and to Send to Agent, as long
// as `context` lives.
class QObject;

namespace pictrove {

class AIController;
class HistoryService;
class SendToAgentService;

void followHistory(HistoryService& history, AIController& ai, SendToAgentService& sendToAgent, QObject& context);

}  // namespace pictrove
