#pragma once
// The coding-agent command-line tools the library can run on this computer.
#include <array>
#include <optional>
#include <string_view>

namespace sibra {

enum class CommandLineAITool { claudeCode, codex, geminiCLI };

inline constexpr std::array<CommandLineAITool, 3> allCommandLineTools{
    CommandLineAITool::claudeCode, CommandLineAITool::codex, CommandLineAITool::geminiCLI};

std::string_view id(CommandLineAITool tool);
std::optional<CommandLineAITool> commandLineTool(std::string_view id);
// The executable's file name.
std::string_view binary(CommandLineAITool tool);
std::string_view title(CommandLineAITool tool);
// The firm that receives what the tool sends.
std::string_view company(CommandLineAITool tool);

}  // namespace sibra
