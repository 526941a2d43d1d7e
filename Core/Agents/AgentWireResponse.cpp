/*
 * Builds the answers for success and failure and converts them to and from JSON, with the exit
 * code going through AgentExitCodes both ways.
 */
#include "Core/Agents/AgentWireResponse.h"

#include "Core/Agents/AgentResult.h"

namespace pictrove {

AgentWireResponse AgentWireResponse::success(const AgentResult& result, bool json) {
  return {true, AgentExitCode::ok, result.rendered(json)};
}

AgentWireResponse AgentWireResponse::failure(AgentExitCode code, const std::string& message, bool json) {
  if (!json) return {false, code, "error: " + message};
  // This object becomes the text of output, so toJson later nests it as a string, not as an
  // object.
  nlohmann::json object = {{"code", AgentExitCodes::rawValue(code)}, {"error", message}};
  return {false, code, AgentResult::jsonString(object)};
}

Json AgentWireResponse::toJson() const {
  Json object = Json::object();
  json::put(object, "ok", ok);
  object["code"] = AgentExitCodes::toJson(code);
  json::put(object, "output", output);
  return object;
}

std::optional<AgentWireResponse> AgentWireResponse::fromJson(const Json& v) {
  AgentWireResponse r;
  const Json* code = json::member(v, "code");
  // The code is only looked up here; the null check must come before it is dereferenced for
  // decoding.
  if (!json::field(v, "ok", r.ok) || code == nullptr || !json::field(v, "output", r.output)) return std::nullopt;
  auto decoded = AgentExitCodes::fromJson(*code);
  if (!decoded) return std::nullopt;
  r.code = *decoded;
  return r;
}

}  // namespace pictrove
