#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/AgentDestinationKind.h"
#include "Core/SendToAgent/ContextPack.h"
#include "Core/SendToAgent/ShellCommand.h"
#include "Core/SendToAgent/TerminalApp.h"
#include "Core/Base/Json.h"
#include "Core/Base/TimeZone.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// Where Send to Agent delivers a capture.
struct AgentDestination {
  static constexpr std::string_view defaultPrompt =
      "Here is a screenshot from my computer with its context. Look at it and help me with what it shows.";
  // The default of earlier versions, which a stored destination that kept it
  // reads as the default of today.
  static constexpr std::string_view earlierDefaultPrompt =
      "Here is a screenshot from my Mac with its context. Look at it and help me with what it shows.";
  static constexpr std::string_view exampleCommand = "xdg-open {image}";

  Uuid id;
  std::string name;
  AgentDestinationKind kind = AgentDestinationKind::clipboard;
  std::string prompt{defaultPrompt};
  std::optional<std::string> folderPath;  // absent: the capture save folder
  TerminalApp terminal = TerminalApp::terminal;
  std::string command;
  bool runsInBackground = false;

  // A destination of `kind` with the other fields at their defaults; an
  // absent name becomes the kind's title.
  static AgentDestination make(Uuid id, AgentDestinationKind kind, std::optional<std::string> name = std::nullopt);

  // Clipboard, Markdown file, Claude Code and Codex, built once.
  static const std::vector<AgentDestination>& presets();

  // The shell command that hands the pack to this destination, run in the
  // pack's repository or else in `folder`; nothing for the clipboard and
  // Markdown-file kinds and for a blank custom command. The pack's values
  // travel beside the line, which names them only as variables.
  std::optional<ShellCommand> shellCommand(const ContextPack& pack, std::string_view folder,
                                           std::string_view markdownPath, std::string_view jsonPath,
                                           const TimeZone& timeZone) const;

  friend bool operator==(const AgentDestination&, const AgentDestination&) = default;

  Json toJson() const;
  // Fails when the value is no object or "kind" names no kind; every other
  // member falls back on its own.
  static std::optional<AgentDestination> fromJson(const Json& v);
};

}  // namespace pictrove
