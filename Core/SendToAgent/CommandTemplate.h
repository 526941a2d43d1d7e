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

// Why the template would be refused, whatever the values: where its values
// stand, and where one that begins with "-" would be an option. For saying
// so when the template is written, not only when it runs.
std::optional<ShellRefusal> check(std::string_view commandTemplate);

// Names written between braces that are no placeholder, each once, in order
// of first appearance; only names of letters, digits and "_" count.
std::vector<std::string> unknownPlaceholders(std::string_view commandTemplate);

}  // namespace pictrove::CommandTemplate
