// The help texts of the agent request language, built from the command table.
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentExitCode.h"

namespace pictrove::AgentCommandLine {

namespace {

// Text at or over the width comes back whole, so a long entry pushes its summary to the right
// instead of losing characters.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The left column is 24 wide between two-space gaps: "-h, --help" has 10 characters and gets 14
// spaces, so its summary starts after 28 characters.
std::string optionLine(const Option& option) {
  std::string left = option.name;
  if (option.value) left += " " + *option.value;
  return "  " + padded(std::move(left), 24) + "  " + option.summary;
}

// Newlines go only between lines, so the text ends without one and an empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

std::string help() {
  const std::string tool(toolName);
  std::vector<std::string> lines{
      tool + ": ask the running Pictrove app for a screenshot, a short clip, the last capture or a search.",
      "Pictrove asks you to allow every request. Turn it on in Pictrove Settings, Agents.",
      "The command line tool never captures by itself and can't click, type or control apps.",
      "",
      "Usage: " + tool + " <command> [options]",
      "",
      "Commands:",
  };
  // The widest usage has to be known before the first command line is padded, hence two passes
  // over the table.
  std::size_t width = 0;
  for (const auto& c : commands()) width = std::max(width, c.usage.size());
  for (const auto& c : commands()) lines.push_back("  " + padded(c.usage, width) + "  " + c.summary);
  lines.push_back("");
  lines.push_back("Options for every command:");
  for (const auto& o : commonOptions()) lines.push_back(optionLine(o));
  // Both spellings sit in the name field, and without a placeholder optionLine adds nothing after
  // them.
  lines.push_back(optionLine({"-h, --help", std::nullopt, "Show help, also for one command.", false}));
  lines.push_back("");
  lines.push_back("Exit codes:");
  for (auto code : AgentExitCodes::allCases)
    lines.push_back("  " + std::to_string(AgentExitCodes::rawValue(code)) + "  " +
                    std::string(AgentExitCodes::meaning(code)));
  return joined(lines);
}

std::string help(const Command& command) {
  // The bracketed options here are written by hand while the list below comes from
  // commonOptions(), so a change to the common options has to be made in both places.
  std::vector<std::string> lines{
      "Usage: " + std::string(toolName) + " " + command.usage + " [--out <path>] [--redact | --no-redact] [--json]",
      "",
      command.summary,
      "",
      "Options:",
  };
  for (const auto& o : command.options) lines.push_back(optionLine(o));
  for (const auto& o : commonOptions()) lines.push_back(optionLine(o));
  return joined(lines);
}

}  // namespace pictrove::AgentCommandLine
