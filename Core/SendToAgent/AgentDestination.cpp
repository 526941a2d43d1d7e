/*
 * Creates the places a capture can be sent to, stores them as JSON, and builds the shell command
 * for those that run a program. New, preset and loaded destinations all start from the same
 * factory, which supplies the name when none is given. The command is built from the destination's
 * own prompt or template together with the context pack, and is then handed to the terminal script
 * with a working folder.
 */
#include "Core/SendToAgent/AgentDestination.h"

#include "Core/SendToAgent/CommandTemplate.h"
#include "Core/SendToAgent/TerminalScript.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

AgentDestination AgentDestination::make(Uuid id, AgentDestinationKind kind, std::optional<std::string> name) {
  AgentDestination destination;
  destination.id = id;
  destination.kind = kind;
  destination.name = name ? std::move(*name) : std::string(title(kind));
  return destination;
}

// The list is built once, on first use, and shared afterwards. The ids are fixed so that a preset
// keeps its identity between runs. Each parse result is dereferenced unchecked, so every literal
// must be a valid UUID.
const std::vector<AgentDestination>& AgentDestination::presets() {
  static const std::vector<AgentDestination> list = [] {
    const std::pair<const char*, AgentDestinationKind> rows[] = {
        {"6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C01", AgentDestinationKind::clipboard},
        {"6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C02", AgentDestinationKind::markdownFile},
        {"6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C03", AgentDestinationKind::claudeCode},
        {"6A0C3F1E-4B7D-4C2A-9E51-0D1F2A3B4C04", AgentDestinationKind::codex},
    };
    std::vector<AgentDestination> out;
    for (const auto& [id, kind] : rows) out.push_back(make(*Uuid::parse(id), kind));
    return out;
  }();
  return list;
}

std::optional<ShellCommand> AgentDestination::shellCommand(const ContextPack& pack, std::string_view folder,
                                                           std::string_view markdownPath, std::string_view jsonPath,
                                                           const TimeZone& timeZone) const {
  ShellCommand command;
  switch (kind) {
    case AgentDestinationKind::claudeCode:
    case AgentDestinationKind::codex:
      // The request is set under a name and the line only refers to it, so line breaks and quotes
      // in the prompt stay out of the line's text. The double quotes around the reference keep it
      // one argument.
      command.set("PICTROVE_REQUEST", pack.commandLinePrompt(prompt, markdownPath));
      command.line = std::string(agentProgram(kind));
      command.line += " \"${PICTROVE_REQUEST}\"";
      if (kind == AgentDestinationKind::codex) {
        // The name produced here must match the one spelled out in the line below.
        command.set(ShellCommand::variable("image"), pack.image.path);
        command.line += " --image \"${PICTROVE_IMAGE}\"";
      }
      break;
    case AgentDestinationKind::customCommand: {
      // The local variable hides the member of the same name, so the member needs the explicit
      // qualifier. A blank template yields no command.
      const std::string commandTemplate = Unicode::trimmed(this->command);
      if (commandTemplate.empty()) return std::nullopt;
      const std::string fullPrompt = pack.markdown(prompt, pack.image.path, false, timeZone);
      command = CommandTemplate::expand(commandTemplate, pack.commandValues(folder, markdownPath, jsonPath, fullPrompt));
      break;
    }
    case AgentDestinationKind::clipboard:
    case AgentDestinationKind::markdownFile: return std::nullopt;
  }
  // The repository's folder is preferred; the given folder is used only when the pack has no
  // repository.
  return TerminalScript::command(std::move(command), pack.repository ? pack.repository->path : std::string(folder));
}

// The keys must stay the same as those read when loading.
Json AgentDestination::toJson() const {
  Json j = Json::object();
  json::put(j, "id", id);
  json::put(j, "name", name);
  json::put(j, "kind", kind);
  json::put(j, "prompt", prompt);
  json::put(j, "folderPath", folderPath);
  json::put(j, "terminal", terminal);
  json::put(j, "command", command);
  json::put(j, "runsInBackground", runsInBackground);
  return j;
}

std::optional<AgentDestination> AgentDestination::fromJson(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  AgentDestinationKind kind{};
  // The kind is the one required field. A missing id is replaced by a random one, so such an entry
  // gets a different id on each load until it is saved.
  if (!json::field(v, "kind", kind)) return std::nullopt;
  Uuid id;
  if (!json::field(v, "id", id)) id = Uuid::random();
  AgentDestination d = make(id, kind);
  json::field(v, "name", d.name);
  json::field(v, "prompt", d.prompt);
  // Only a stored prompt identical to the earlier default moves to the current one; a prompt the
  // user edited is kept.
  if (d.prompt == earlierDefaultPrompt) d.prompt = defaultPrompt;
  json::field(v, "folderPath", d.folderPath);
  json::field(v, "terminal", d.terminal);
  json::field(v, "command", d.command);
  json::field(v, "runsInBackground", d.runsInBackground);
  return d;
}

}  // namespace pictrove
