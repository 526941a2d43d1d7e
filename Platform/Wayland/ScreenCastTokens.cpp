/*
 * Both functions read the whole object stored under `key`; keep() changes one output's entry and
 * writes the object back.
 */
#include "Platform/Wayland/ScreenCastTokens.h"

namespace pictrove::ScreenCastTokens {

std::optional<std::string> forOutput(const DefaultsStore& settings, const std::string& output) {
  std::optional<Json> tokens = settings.value(key);
  if (!tokens || !tokens->is_object()) return std::nullopt;
  auto found = tokens->find(output);
  if (found == tokens->end() || !found->is_string() || found->get<std::string>().empty()) return std::nullopt;
  return found->get<std::string>();
}

void keep(DefaultsStore& settings, const std::string& output, const std::optional<std::string>& token) {
  std::optional<Json> stored = settings.value(key);
  // A stored value that isn't an object is dropped and replaced by a fresh one.
  Json tokens = stored && stored->is_object() ? *stored : Json::object();
  if (token && !token->empty()) tokens[output] = *token;
  else if (tokens.contains(output)) tokens.erase(output);
  else if (stored && stored->is_object()) return;  // nothing to change, nothing written
  // Forgetting the only output's token leaves an empty object, so the key itself goes.
  if (tokens.empty()) settings.removeValue(key);
  else settings.setValue(key, tokens);
}

}  // namespace pictrove::ScreenCastTokens
