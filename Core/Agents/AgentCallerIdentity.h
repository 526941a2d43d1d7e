#pragma once
// The name of a calling program as the agents service shows and remembers
// it: its executable's path. An interpreter's path is shared by every script
// it runs, and which script that is can't be told from outside: its command
// line is the process's own memory, which it may rewrite to name any other
// script, and the interpreter doesn't keep the script open (any code could
// open any file anyway). So an interpreter is named as running "a script",
// and no answer is remembered for it: allowing one agent script must not
// allow every script of the person.
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::AgentCallerIdentity {

// Whether the executable's file name is one of the interpreters we know:
// python, pypy, node, nodejs, bun, deno, ruby, perl, php or lua, each
// optionally followed by a version ("python3.11").
bool isInterpreter(std::string_view fileName);

// "/usr/bin/python3.11 running a script", or the path of any other program.
std::string name(const std::string& executable);

// Whether the environment ("NAME=value" entries) has a variable set that makes
// the program load other code first (LD_PRELOAD, NODE_OPTIONS, PYTHONPATH...):
// such a caller runs more than its name says, so no answer is remembered for it.
bool loadsCodeFromEnvironment(const std::string& executable, const std::vector<std::string>& environment);

}  // namespace pictrove::AgentCallerIdentity
