#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/CommandValues.h"
#include "Core/SendToAgent/ShellCommand.h"

namespace pictrove::CommandTemplate {

// The template as a command whose known {placeholders} each read as exactly
// their value where they stand (quoted or not, in a substitution or a
// here-document), while the values travel beside the line, all twelve
// exported. "{{" and "}}" give single braces; unknown names and escaped
// braces stay as written. An unset name gives the empty text. A value
// beginning with "-" gets "--" before it where its program takes one. A
// template that keeps a value in a form that can't be proven leaves the
// command with a refusal, every value empty, and it must not run.
ShellCommand expand(std::string_view commandTemplate, const CommandValues& values);

// Why the template is refused whatever its values, for saying so when it is
// written, not only when it runs. Only a value that begins with "-" where
// its program takes no "--" is refused by the value, when it runs.
std::optional<ShellRefusal> check(std::string_view commandTemplate);

// Names written between braces that are no placeholder, each once, in order
// of first appearance; only names of letters, digits and "_" count.
std::vector<std::string> unknownPlaceholders(std::string_view commandTemplate);

}  // namespace pictrove::CommandTemplate
