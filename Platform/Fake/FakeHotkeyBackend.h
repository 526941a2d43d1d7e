#pragma once
#include <map>
#include <optional>
#include <string>
#include <set>

#include "Platform/HotkeyBackend.h"

namespace pictrove {

// Records registrations; `press` fires a registered id like the server would.
class FakeHotkeyBackend final : public HotkeyBackend {
 public:
  std::map<std::uint32_t, Hotkey> registered;
  std::set<Hotkey> takenByOthers;
  // Every key refused with this sentence, as a desktop that lets no program
  // take keys refuses them.
  std::optional<std::string> refusal;
  // Keys the desktop was asked to bind and hasn't answered for yet.
  std::set<Hotkey> unanswered;
  int addCount = 0;

  HotkeyStatus add(const Hotkey& hotkey, std::uint32_t id) override {
    ++addCount;
    registered.erase(id);
    if (refusal) return {HotkeyStatus::Kind::refused, 0, *refusal};
    if (unanswered.count(hotkey)) return {HotkeyStatus::Kind::pending, 0, "Not answered yet."};
    if (takenByOthers.count(hotkey)) return {HotkeyStatus::Kind::taken, 0, {}};
    registered[id] = hotkey;
    return {};
  }
  void remove(std::uint32_t id) override { registered.erase(id); }
  void removeAll() override { registered.clear(); }

  bool press(std::uint32_t id) { return registered.count(id) && pressed(id); }
};

}  // namespace pictrove
