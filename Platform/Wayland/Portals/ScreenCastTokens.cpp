#include "Platform/Wayland/Portals/ScreenCastTokens.h"

#include <cctype>

namespace pictrove::ScreenCastTokens {

namespace {

// The portal hands out UUIDs and refuses anything else ("Restore token is
// not a valid UUID string"), failing the share rather than asking anew.
bool usable(const std::string& token) {
  constexpr std::string_view shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  if (token.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (shape[i] == '-' ? c != '-' : !std::isxdigit(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> forOutput(const DefaultsStore& settings, const std::string& output) {
  std::optional<Json> tokens = settings.value(key);
  if (!tokens || !tokens->is_object()) return std::nullopt;
  auto found = tokens->find(output);
  if (found == tokens->end() || !found->is_string() || !usable(found->get<std::string>())) return std::nullopt;
  return found->get<std::string>();
}

void keep(DefaultsStore& settings, const std::string& output, const std::optional<std::string>& token) {
  std::optional<Json> stored = settings.value(key);
  Json tokens = stored && stored->is_object() ? *stored : Json::object();
  if (token && !token->empty()) tokens[output] = *token;
  else if (tokens.contains(output)) tokens.erase(output);
  else if (stored && stored->is_object()) return;  // nothing to change, nothing written
  if (tokens.empty()) settings.removeValue(key);
  else settings.setValue(key, tokens);
}

}  // namespace pictrove::ScreenCastTokens
