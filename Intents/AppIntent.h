#pragma once
// The intents the application offers the desktop: one session-bus method
// each, and the desktop actions (launcher shortcuts) of six of them.
#include <optional>
#include <span>
#include <string_view>

#include "Intents/IntentCommand.h"

namespace pictrove {

struct AppShortcut {
  std::string_view shortTitle;
  // A freedesktop icon name.
  std::string_view icon;
};

struct AppIntent {
  // The method of the bus interface, and the desktop action's identifier.
  std::string_view method;
  std::string_view title;
  // The command the intent runs; for the set-value intent, the one for true.
  IntentCommand command;
  // Set-value intents take a Boolean and run `commandWhenFalse` for false.
  std::optional<IntentCommand> commandWhenFalse;
  bool discoverable = true;
  std::optional<AppShortcut> shortcut;

  bool takesValue() const { return commandWhenFalse.has_value(); }
  IntentCommand commandFor(bool value) const { return value || !commandWhenFalse ? command : *commandWhenFalse; }
};

namespace AppIntents {

inline constexpr std::string_view interfaceName = "dev.lumvik.Pictrove.Intents";
// The bus error that carries an IntentProblem's sentence.
inline constexpr std::string_view problemErrorName = "dev.lumvik.Pictrove.Error.Problem";

// In declaration order.
std::span<const AppIntent> all();
// The intent of a bus method, exact and case-sensitive.
const AppIntent* named(std::string_view method);
// The six with a desktop action, in the order the launcher lists them.
std::span<const AppIntent* const> shortcuts();

}  // namespace AppIntents

}  // namespace pictrove
