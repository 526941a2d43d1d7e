#pragma once
// The `pictrove` command-line tool: help and usage mistakes are answered
// here; every other request goes to the running application.
#include <cstddef>
#include <string>
#include <vector>

#include "Core/Agents/AgentWireResponse.h"

namespace pictrove::PictroveCLI {

// The whole invocation, from the words after the program's path; help is
// wrapped to `width` columns.
AgentWireResponse run(const std::vector<std::string>& words, const std::string& workingDirectory,
                      const std::string& home, std::size_t width);

// The terminal's width when standard output is one, else 80.
std::size_t outputWidth();

// Writes the output and one line feed in one write, to standard output when
// ok and standard error otherwise, then exits with the code.
[[noreturn]] void finish(const AgentWireResponse& response);

}  // namespace pictrove::PictroveCLI
