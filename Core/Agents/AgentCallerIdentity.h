#pragma once
// The name of a calling program as the agents service remembers it. Most
// programs are named by their executable's path. An interpreter's path is
// shared by every script it runs, so for one of those the name also holds
// the script (or module, or inline code) it runs: allowing one agent script
// must not allow every script of the person.
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::AgentCallerIdentity {

// Whether the executable's file name is one of the interpreters we know:
// python, pypy, node, nodejs, bun, deno, ruby, perl, php or lua, each
// optionally followed by a version ("python3.11").
bool isInterpreter(std::string_view fileName);

// `arguments` are the process's argument words, its program name first;
// `workingDirectory` resolves a relative script path. Options that load code
// before the script ("--require x.js", "-MFoo") are part of the name.
std::string name(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory);

// Whether the environment ("NAME=value" entries) has a variable set that makes
// the program load other code first (LD_PRELOAD, NODE_OPTIONS, PYTHONPATH...):
// such a caller runs more than its name says, so no answer is remembered for it.
bool loadsCodeFromEnvironment(const std::string& executable, const std::vector<std::string>& environment);

}  // namespace pictrove::AgentCallerIdentity
