/*
 * Turns a scope into words for people and into an object with one key, and reads that object back.
 * Writing goes by the variant's index and reading by the key's text, so a new scope needs an entry
 * on both sides.
 */
#include "Core/Agents/AgentScope.h"

namespace pictrove {

namespace {
// In the order of the variant's alternatives, because toJson indexes it with value.index(); a
// swapped entry would store one scope as another.
constexpr const char* keys[] = {"screen", "window", "recording", "library", "edits"};
}

std::string AgentScope::title() const {
  switch (value.index()) {
    case 0: return "areas and displays";
    case 1: return std::get<Window>(value).app + " windows";
    case 2: return "recordings";
    case 3: return "recent captures, their text and search";
    default: return "edits of your captures";
  }
}

Json AgentScope::toJson() const {
  Json fields = Json::object();
  if (const auto* window = std::get_if<Window>(&value)) json::put(fields, "app", window->app);
  Json object = Json::object();
  object[keys[value.index()]] = fields;
  return object;
}

std::optional<AgentScope> AgentScope::fromJson(const Json& v) {
  if (!v.is_object() || v.size() != 1) return std::nullopt;
  const std::string& key = v.begin().key();
  const Json& fields = v.begin().value();
  if (!fields.is_object()) return std::nullopt;
  if (key == "screen") return screen();
  if (key == "recording") return recording();
  if (key == "library") return library();
  if (key == "edits") return edits();
  std::string app;
  if (key == "window" && json::field(fields, "app", app)) return window(std::move(app));
  return std::nullopt;
}

}  // namespace pictrove
