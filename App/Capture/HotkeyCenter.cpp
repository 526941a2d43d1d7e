/*
 * Registers the wanted shortcuts with the backend and turns each press, which comes back as a bare
 * id, into the matching callback. registerHotkeys fills the id tables that fire looks up, so a
 * capture or command shortcut the backend didn't accept leads nowhere. The wanted sets are kept
 * apart from the registered ones, which lets suspend drop every key and resume register them
 * again. Presses arrive only once install has run.
 */
#include "App/Capture/HotkeyCenter.h"

#include "Core/Actions/ActionCatalog.h"

namespace pictrove {

void HotkeyCenter::install() {
  if (installed_) return;
  installed_ = true;
  backend_.setHandler([this](std::uint32_t id) { fire(id); });
}

std::optional<std::string> HotkeyCenter::add(const Hotkey& hotkey, std::uint32_t id, const std::string& name,
                                             const std::string& title) {
  backend_.describe(id, name, title);
  HotkeyStatus status = backend_.add(hotkey, id);
  // Pending still returns a message below, so the caller files it as a failure; the flag stays up
  // until registerHotkeys clears it.
  if (status.kind == HotkeyStatus::Kind::pending) pending_ = true;
  switch (status.kind) {
    case HotkeyStatus::Kind::registered: return std::nullopt;
    case HotkeyStatus::Kind::taken: return "Another app already uses " + hotkey.display() + ".";
    case HotkeyStatus::Kind::pending:
    case HotkeyStatus::Kind::refused:
      if (!status.reason.empty()) return status.reason;
      break;
  }
  return "The X server didn't accept " + hotkey.display() + " (error " + std::to_string(status.code) + ").";
}

void HotkeyCenter::unregisterAll() {
  for (std::uint32_t id : references_) backend_.remove(id);
  references_.clear();
  actions_.clear();
  commands_.clear();
}

void HotkeyCenter::registerHotkeys(const std::map<HotkeyAction, Hotkey>& actions,
                                   const std::map<ActionID, Hotkey>& commands) {
  current_ = actions;
  currentCommands_ = commands;
  // The request is stored before this check, so resume finds the latest one even if it came during
  // a suspension.
  if (suspended_) return;
  unregisterAll();
  failures_.clear();
  commandFailures_.clear();
  pending_ = false;

  std::uint32_t position = 0;
  for (HotkeyAction action : allCases<HotkeyAction>()) {
    // Counted up even for an action without a shortcut: if only the third action has one, its id
    // is still 3.
    std::uint32_t id = ++position;
    auto it = actions.find(action);
    if (it == actions.end()) continue;
    if (auto problem = add(it->second, id, std::string(toString(action)), std::string(title(action)))) {
      failures_[action] = *problem;
    } else {
      references_.push_back(id);
      actions_[id] = action;
    }
  }
  const auto& catalogue = ActionCatalog::all();
  for (std::size_t row = 0; row < catalogue.size(); ++row) {
    auto it = commands.find(catalogue[row].id);
    if (it == commands.end()) continue;
    // The id follows the catalogue row, not the number of shortcuts set: row 3 gets 1003.
    std::uint32_t id = commandBase + static_cast<std::uint32_t>(row);
    if (auto problem = add(it->second, id, "command-" + catalogue[row].id.rawValue, catalogue[row].title)) {
      commandFailures_[it->first] = *problem;
    } else {
      references_.push_back(id);
      commands_[id] = it->first;
    }
  }
}

void HotkeyCenter::setTransient(const std::optional<Hotkey>& hotkey, std::function<void()> perform) {
  if (transientRegistered_) {
    backend_.remove(transientID);
    transientRegistered_ = false;
  }
  if (hotkey) transient_ = Transient{*hotkey, std::move(perform)};
  else transient_.reset();
  // While suspended the key is only remembered; resume passes it through here again.
  if (!suspended_ && transient_) transientRegistered_ = !add(transient_->hotkey, transientID, "transient", "Pictrove").has_value();
}

void HotkeyCenter::suspend() {
  suspended_ = true;
  unregisterAll();
  if (transientRegistered_) {
    backend_.remove(transientID);
    transientRegistered_ = false;
  }
}

void HotkeyCenter::resume() {
  suspended_ = false;
  // Copies, because registerHotkeys assigns to the very members these come from.
  auto actions = current_;
  auto commands = currentCommands_;
  registerHotkeys(actions, commands);
  if (transient_) {
    Transient kept = *transient_;
    setTransient(kept.hotkey, std::move(kept.perform));
  }
}

void HotkeyCenter::releaseAll() {
  unregisterAll();
  if (transientRegistered_) backend_.remove(transientID);
  transientRegistered_ = false;
  backend_.removeAll();
}

void HotkeyCenter::fire(std::uint32_t id) {
  // Callbacks may register anew; nothing of the tables is used after one runs.
  if (onFire) onFire();
  if (id == transientID) {
    if (transient_ && transient_->perform) {
      // Run from a copy: the callback may call setTransient, which would destroy the function
      // while it runs.
      auto perform = transient_->perform;
      perform();
    }
    return;
  }
  if (auto it = commands_.find(id); it != commands_.end()) {
    ActionID command = it->second;
    if (onCommand) onCommand(command);
    return;
  }
  if (auto it = actions_.find(id); it != actions_.end() && onAction) {
    HotkeyAction action = it->second;
    onAction(action);
  }
}

}  // namespace pictrove
