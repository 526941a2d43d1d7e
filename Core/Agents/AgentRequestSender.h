#pragma once
// Carries the words of one checked tool call to the application. Problems
// come back as responses, never as exceptions.
#include <string>
#include <vector>

#include "Core/Agents/AgentWireResponse.h"

namespace pictrove {

class AgentRequestSender {
 public:
  virtual ~AgentRequestSender() = default;
  virtual AgentWireResponse send(const std::vector<std::string>& words) = 0;
};

}  // namespace pictrove
