#pragma once
// Whether an answer may be remembered for the program behind a request. Only
// one Pictrove has established runs no code handed to it qualifies: a shell,
// an interpreter, the dynamic loader or a program with code from outside its
// own file and the system's libraries runs whatever it was given, so allowing
// it until quit would allow whatever it runs next.
//
// A program of the system's own is established only as an application the
// desktop starts by itself (a terminal, an editor): the system's other
// programs are tools any script may run, which can't be told apart from
// outside. One of the person's own programs is established when it holds only
// its own code, makes none as it runs and offers its functions to no code it
// loads. What can't be read establishes nothing.
#include <string>
#include <vector>

#include "Core/Agents/AgentCallerFacts.h"

namespace pictrove::AgentCallerTrust {

enum class Verdict {
  established,
  unreadable,
  loader,
  traced,
  foreignCode,
  codeWithoutFile,
  environment,
  systemTool,
  offersFunctions,
};

Verdict verdict(const AgentCallerFacts& facts);

// How the person is shown the program: its executable's path, and what it
// runs when that is more than its own file says ("/usr/bin/gawk running a
// script", ".../agent with code from /tmp/x.so").
std::string name(const std::string& executable, const AgentCallerFacts& facts);

// Whether the environment ("NAME=value" entries) sets a variable that makes
// the loader put other code into the program first (LD_PRELOAD, LD_AUDIT).
bool loadsCodeFromEnvironment(const std::vector<std::string>& environment);

}  // namespace pictrove::AgentCallerTrust
