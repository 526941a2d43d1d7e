// A request file of the agent link, and the answer and connection files the
// helpers read back.
#include "Core/Agents/AgentConnection.h"
#include "Core/Agents/AgentWireRequest.h"
#include "Core/Agents/AgentWireResponse.h"
#include "Core/Base/Json.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto value = json::parse(fuzz::text(data, size));
  if (!value) return 0;
  if (auto request = AgentWireRequest::fromJson(*value)) {
    // What the application reads must write back the same way.
    auto again = AgentWireRequest::fromJson(request->toJson());
    if (!again) std::abort();
  }
  AgentWireResponse::fromJson(*value);
  AgentConnection::fromJson(*value);
  return 0;
}
