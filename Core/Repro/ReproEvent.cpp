/*
 * Converts a logged event to a JSON object and back, and turns a modifier set into a list of
 * names. The two conversions spell out the member names separately, so a field added to the struct
 * needs an entry in each, or it is lost between writing and reading.
 */
#include "Core/Repro/ReproEvent.h"

#include "Core/Base/StrictJson.h"

namespace pictrove {

std::vector<std::string> ReproEvent::modifierNames(HotkeyModifiers modifiers) {
  // The table's order fixes the order of the result: a set of shift and control gives "control",
  // "shift".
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
  using namespace strictJson;
  ReproEvent e;
  // The chain stops at the first member that fails, and the partly filled event is then discarded.
  // Members are not checked against the kind, so a click without x and y still reads.
  bool ok = v.is_object() && required(v, "kind", e.kind) && required(v, "time", e.time) &&
            optionalMember(v, "clickCount", e.clickCount) && optionalMember(v, "x", e.x) && optionalMember(v, "y", e.y) &&
            optionalMember(v, "inRecording", e.inRecording) && optionalMember(v, "app", e.app) &&
            optionalMember(v, "bundleID", e.bundleID) && optionalMember(v, "window", e.window) && optionalMember(v, "role", e.role) &&
            optionalMember(v, "subrole", e.subrole) && optionalMember(v, "title", e.title) && optionalMember(v, "keys", e.keys) &&
            optionalMember(v, "keyName", e.keyName) && optionalMember(v, "modifiers", e.modifiers);
  if (!ok) return std::nullopt;
  return e;
}

}  // namespace pictrove
