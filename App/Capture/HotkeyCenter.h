#pragma once
// The global shortcuts: the capture shortcuts, the shortcuts given to
// catalogue actions, and one transient key switched on and off at will.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Actions/ActionID.h"
#include "Core/Hotkeys/Hotkey.h"
#include "Core/Hotkeys/HotkeyAction.h"
#include "Platform/HotkeyBackend.h"

namespace pictrove {

class HotkeyCenter {
 public:
  // Capture shortcuts take their action's position plus one (1 to 14),
  // command shortcuts 1000 plus their catalogue row, the transient key 9000.
  static constexpr std::uint32_t commandBase = 1000;
  static constexpr std::uint32_t transientID = 9000;

  explicit HotkeyCenter(HotkeyBackend& backend) : backend_(backend) {}
  HotkeyCenter(const HotkeyCenter&) = delete;
  HotkeyCenter& operator=(const HotkeyCenter&) = delete;

  std::function<void(HotkeyAction)> onAction;
  std::function<void(const ActionID&)> onCommand;
  std::function<void()> onFire;  // first, on every press

  // Why a shortcut could not be registered, until the next registration.
  const std::map<HotkeyAction, std::string>& failures() const { return failures_; }
  const std::map<ActionID, std::string>& commandFailures() const { return commandFailures_; }

  // Whether the desktop has yet to say if it binds some of them (those are
  // among the failures until it does).
  bool awaitsDesktop() const { return pending_; }
  // Whether any capture shortcut is registered and working.
  bool holdsAnyAction() const { return !actions_.empty(); }

  bool isInstalled() const { return installed_; }
  bool isSuspended() const { return suspended_; }

  // Starts receiving presses; a second call does nothing.
  void install();

  // Makes these the registered set, replacing every earlier registration
  // except the transient key. While suspended only the request is kept.
  void registerHotkeys(const std::map<HotkeyAction, Hotkey>& actions, const std::map<ActionID, Hotkey>& commands);

  // A hot key installs the transient key, none removes it. A key that cannot
  // be registered stays silently inactive.
  void setTransient(const std::optional<Hotkey>& hotkey, std::function<void()> perform);

  // While the settings record a new shortcut, nothing fires.
  void suspend();
  void resume();

  // Releases every key, the transient one included; used when quitting.
  void releaseAll();

  // A press of the key registered under `id`.
  void fire(std::uint32_t id);

 private:
  // `name` and `title` as HotkeyBackend::describe takes them.
  std::optional<std::string> add(const Hotkey& hotkey, std::uint32_t id, const std::string& name,
                                 const std::string& title);
  void unregisterAll();

  HotkeyBackend& backend_;
  bool installed_ = false;
  bool suspended_ = false;
  bool pending_ = false;
  std::map<HotkeyAction, std::string> failures_;
  std::map<ActionID, std::string> commandFailures_;
  std::vector<std::uint32_t> references_;
  std::map<std::uint32_t, HotkeyAction> actions_;
  std::map<std::uint32_t, ActionID> commands_;
  std::map<HotkeyAction, Hotkey> current_;
  std::map<ActionID, Hotkey> currentCommands_;
  struct Transient {
    Hotkey hotkey;
    std::function<void()> perform;
  };
  std::optional<Transient> transient_;
  bool transientRegistered_ = false;
};

}  // namespace pictrove
