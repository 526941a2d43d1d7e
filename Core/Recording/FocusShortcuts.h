#pragma once
// The two user Shortcuts that turn a Focus mode on and off around a
// recording, and the tool that runs them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::FocusShortcuts {

inline constexpr std::string_view defaultOnName = "Pictrove Focus On";
inline constexpr std::string_view defaultOffName = "Pictrove Focus Off";
// Lists and runs the user's Shortcuts.
inline constexpr std::string_view tool = "/usr/bin/shortcuts";

// "run" and the trimmed name, passed to `tool` as separate arguments;
// nothing for a blank name.
std::optional<std::vector<std::string>> runArguments(std::string_view name);

// The wanted names (trimmed) that are not a line of the tool's list output,
// in the order wanted. Letter case counts.
std::vector<std::string> missing(const std::vector<std::string>& names, std::string_view listOutput);

// Linux has no Shortcuts tool: a name runs as the executable regular file of
// that (trimmed) name in the first absolute entry of `pathVariable` holding
// one. Relative and empty entries are skipped so a program in the current
// folder never runs; a blank name or one with "/" finds nothing.
std::optional<std::filesystem::path> programPath(std::string_view name, std::string_view pathVariable);

// The wanted names (trimmed), in order, that `programPath` finds nothing for.
std::vector<std::string> missingPrograms(const std::vector<std::string>& names, std::string_view pathVariable);

}  // namespace pictrove::FocusShortcuts
