#pragma once
// The agent request language shared by the `pictrove` tool, the MCP server
// and the application: the command table, help texts and the parser.
//
// The readers below throw AgentUsageError with the sentence to show; nothing
// else is thrown.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Agents/AgentAction.h"
#include "Core/Agents/AgentInvocation.h"
#include "Core/Agents/AgentMark.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Base/Geometry.h"

namespace pictrove::AgentCommandLine {

inline constexpr std::string_view toolName = "pictrove";
inline constexpr double longestClip = 60;  // seconds
inline constexpr std::size_t maxMarks = 50;

struct Option {
  std::string name;                  // with its two dashes: "--rect"
  std::optional<std::string> value;  // the placeholder; absent for a flag
  std::string summary;
  bool repeatable = false;
};

// What the scan of one command's words produced.
struct Parsed {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> values;  // single-valued options
  std::set<std::string> flags;
  std::vector<std::pair<std::string, std::string>> sequence;  // repeatable options, in order
};

struct Command {
  std::vector<std::string> words;  // one or two
  std::string usage;               // without the tool's name
  std::string summary;
  std::size_t minPositionals = 0;
  std::size_t maxPositionals = 0;
  std::vector<Option> options;  // the command's own, in help order
  AgentAction (*build)(const Parsed&) = nullptr;

  std::string wordsText() const;  // the words joined by a space
};

// The twelve commands in help order, and the options every command takes.
const std::vector<Command>& commands();
const std::vector<Option>& commonOptions();

// The words to a command to run or a help text. Depends on its inputs alone;
// the working directory and home folder only make paths absolute.
AgentInvocation parse(const std::vector<std::string>& words, std::string_view workingDirectory,
                      std::string_view home);

std::string help();
std::string help(const Command& command);

// The command whose words begin `words`, the longest first.
const Command* command(const std::vector<std::string>& words);

std::string absolutePath(std::string_view path, std::string_view workingDirectory, std::string_view home);
Rect parseArea(std::string_view text);
std::optional<std::vector<double>> parseNumbers(std::string_view text, std::size_t count);
double parseDuration(std::string_view text);
AgentMark parseMark(const std::string& name, std::string_view value);

// Number forms of the language: a whole text that strtod reads in the C
// locale (inf and nan read, so callers test finiteness), and a signed 64-bit
// integer with an optional sign.
std::optional<double> decimalNumber(std::string_view text);
std::optional<std::int64_t> wholeNumber(std::string_view text);

}  // namespace pictrove::AgentCommandLine
