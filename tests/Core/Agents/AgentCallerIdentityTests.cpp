/*
 * Checks what can be said of a calling program from its executable path and its environment. The
 * path gives the name to show, with a note added for interpreters; path and environment together
 * tell whether a variable makes the program load other code. Both are plain functions of their
 * arguments, so the tables need no running process.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentCallerIdentity.h"

namespace pictrove {
namespace {

// A name comes from the executable alone: an interpreter's command line is
// its own to rewrite, so whatever script it names is never shown.
TEST(AgentCallerIdentity, NamesTheExecutableAndAnInterpreterAsRunningAScript) {
  struct Case {
    std::string executable;
    std::string expected;
  };
  // The file name has to be an interpreter's name with at most a version after it: python3.11 and
  // php8.2 get the note, while pythonista merely starts like one and doesn't.
  const Case cases[] = {
      {"/usr/bin/gnome-terminal-server", "/usr/bin/gnome-terminal-server"},
      {"/opt/agent/bin/claude", "/opt/agent/bin/claude"},
      {"/usr/bin/pythonista", "/usr/bin/pythonista"},
      {"/home/ada/.local/bin/aider", "/home/ada/.local/bin/aider"},
      {"/usr/bin/python3.11", "/usr/bin/python3.11 running a script"},
      {"/usr/bin/node", "/usr/bin/node running a script"},
      {"/usr/local/bin/deno", "/usr/local/bin/deno running a script"},
      {"/usr/bin/ruby3.1", "/usr/bin/ruby3.1 running a script"},
      {"/usr/bin/perl", "/usr/bin/perl running a script"},
      {"/usr/bin/php8.2", "/usr/bin/php8.2 running a script"},
      {"/usr/bin/lua5.4", "/usr/bin/lua5.4 running a script"},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentCallerIdentity::name(c.executable), c.expected);
}

TEST(AgentCallerIdentity, VariablesThatLoadCodeAreNoticed) {
  struct Case {
    std::string executable;
    std::vector<std::string> environment;
    bool loads;
  };
  // A variable counts for the interpreter that reads it, so PYTHONPATH matters to python3.11 and
  // not to node. LD_PRELOAD counts for a native program too. An empty value loads nothing, and
  // Lua's variable may carry its version.
  const Case cases[] = {
      {"/usr/bin/node", {"HOME=/home/ada", "NODE_OPTIONS=--require /tmp/x.js"}, true},
      {"/usr/bin/node", {"NODE_OPTIONS="}, false},
      {"/usr/bin/node", {"PYTHONPATH=/tmp"}, false},
      {"/usr/bin/python3.11", {"PYTHONPATH=/tmp"}, true},
      {"/usr/bin/ruby", {"RUBYOPT=-rx"}, true},
      {"/usr/bin/perl", {"PERL5OPT=-MEvil"}, true},
      {"/usr/bin/lua5.4", {"LUA_INIT_5_4=@/tmp/x.lua"}, true},
      {"/opt/agent/bin/claude", {"LD_PRELOAD=/tmp/x.so"}, true},
      {"/opt/agent/bin/claude", {"NODE_OPTIONS=--require /tmp/x.js", "PATH=/usr/bin"}, false},
      {"/opt/agent/bin/claude", {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AgentCallerIdentity::loadsCodeFromEnvironment(c.executable, c.environment), c.loads)
        << c.executable << " " << (c.environment.empty() ? "" : c.environment.front());
}

}  // namespace
}  // namespace pictrove
