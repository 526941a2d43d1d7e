#include "Core/Repro/ReproEvent.h"

#include "Core/Repro/ReproJson.h"

namespace pictrove {

std::vector<std::string> ReproEvent::modifierNames(HotkeyModifiers modifiers) {
  static constexpr std::pair<HotkeyModifiers, const char*> names[] = {{HotkeyModifiers::control(), "control"},
                                                                       {HotkeyModifiers::option(), "option"},
                                                                       {HotkeyModifiers::shift(), "shift"},
                                                                       {HotkeyModifiers::command(), "command"}};
  std::vector<std::string> out;
  for (const auto& [member, name] : names)
    if (modifiers.contains(member)) out.emplace_back(name);
  return out;
}

Json ReproEvent::toJson() const {
  Json j = Json::object();
  json::put(j, "kind", kind);
  json::put(j, "time", time);
  json::put(j, "clickCount", clickCount);
  json::put(j, "x", x);
  json::put(j, "y", y);
  json::put(j, "inRecording", inRecording);
  json::put(j, "app", app);
  json::put(j, "bundleID", bundleID);
  json::put(j, "window", window);
  json::put(j, "role", role);
  json::put(j, "subrole", subrole);
  json::put(j, "title", title);
  json::put(j, "keys", keys);
  json::put(j, "keyName", keyName);
  json::put(j, "modifiers", modifiers);
  return j;
}

std::optional<ReproEvent> ReproEvent::fromJson(const Json& v) {
  using namespace ReproJson;
  ReproEvent e;
  bool ok = v.is_object() && required(v, "kind", e.kind) && required(v, "time", e.time) &&
            optional(v, "clickCount", e.clickCount) && optional(v, "x", e.x) && optional(v, "y", e.y) &&
            optional(v, "inRecording", e.inRecording) && optional(v, "app", e.app) &&
            optional(v, "bundleID", e.bundleID) && optional(v, "window", e.window) && optional(v, "role", e.role) &&
            optional(v, "subrole", e.subrole) && optional(v, "title", e.title) && optional(v, "keys", e.keys) &&
            optional(v, "keyName", e.keyName) && optional(v, "modifiers", e.modifiers);
  if (!ok) return std::nullopt;
  return e;
}

}  // namespace pictrove
