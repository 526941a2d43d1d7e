#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/CommandValues.h"

namespace pictrove::CommandTemplate {

// The template with each known {placeholder} replaced by its value as one
// quoted shell word, closing and reopening a quoted stretch the template has
// open around it. "{{" and "}}" give single braces; unknown names and
// escaped braces stay as written.
std::string expand(std::string_view commandTemplate, const CommandValues& values);

// Names written between braces that are no placeholder, each once, in order
// of first appearance; only names of letters, digits and "_" count.
std::vector<std::string> unknownPlaceholders(std::string_view commandTemplate);

}  // namespace pictrove::CommandTemplate
