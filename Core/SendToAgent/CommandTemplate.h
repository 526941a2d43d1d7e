#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/CommandValues.h"
#include "Core/SendToAgent/ShellCommand.h"

namespace pictrove::CommandTemplate {

// The template as a command whose known {placeholders} each read as exactly
// their value, wherever they stand (quoted or not, in a substitution, a
// here-document or an eval's words), while the values travel beside the
// line, all twelve exported. "{{" and "}}" give single braces; unknown names
// and escaped braces stay as written. An unset name gives the empty text. A
// value that no reference keeps a value where it stands leaves the command
// with a refusal, and it must not run.
ShellCommand expand(std::string_view commandTemplate, const CommandValues& values);

// Names written between braces that are no placeholder, each once, in order
// of first appearance; only names of letters, digits and "_" count.
std::vector<std::string> unknownPlaceholders(std::string_view commandTemplate);

}  // namespace pictrove::CommandTemplate
