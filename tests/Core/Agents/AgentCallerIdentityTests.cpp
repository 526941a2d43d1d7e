#include <gtest/gtest.h>

#include "Core/Agents/AgentCallerIdentity.h"

namespace pictrove {
namespace {

TEST(AgentCallerIdentity, NamesTheScriptAnInterpreterRuns) {
  struct Case {
    std::string executable;
    std::vector<std::string> arguments;
    std::string expected;
  };
  const std::string cwd = "/home/ada/project";
  const Case cases[] = {
      // Programs that are not interpreters are their path, whatever they run.
      {"/usr/bin/gnome-terminal-server", {"gnome-terminal-server", "--app-id", "x"}, "/usr/bin/gnome-terminal-server"},
      {"/opt/agent/bin/claude", {"claude", "agent.py"}, "/opt/agent/bin/claude"},
      {"/usr/bin/pythonista", {"pythonista", "a.py"}, "/usr/bin/pythonista"},
      // The script, made absolute against the working directory.
      {"/usr/bin/python3.11", {"python3", "agent.py", "--fast"}, "/usr/bin/python3.11 /home/ada/project/agent.py"},
      {"/usr/bin/python3.11", {"python3", "-u", "../tools/./a.py"}, "/usr/bin/python3.11 /home/ada/tools/a.py"},
      {"/usr/bin/python3.11", {"python3", "-W", "ignore", "/srv/a.py"}, "/usr/bin/python3.11 /srv/a.py"},
      {"/usr/bin/python3.11", {"python3", "-m", "agent.main", "x.py"}, "/usr/bin/python3.11 -m agent.main"},
      {"/usr/bin/python3.11", {"python3", "-c", "import os"}, "/usr/bin/python3.11 -c import os"},
      {"/usr/bin/python3.11", {"python3", "-", "a.py"}, "/usr/bin/python3.11"},
      {"/usr/bin/python3.11", {"python3"}, "/usr/bin/python3.11"},
      {"/usr/bin/python3.11", {"python3", "--", "-odd.py"}, "/usr/bin/python3.11 /home/ada/project/-odd.py"},
      // Code loaded before the script is part of the name.
      {"/usr/bin/node", {"node", "--require", "ts-node/register", "dist/server.js"},
       "/usr/bin/node --require ts-node/register /home/ada/project/dist/server.js"},
      {"/usr/bin/node", {"node", "-r", "x.js", "--import=./y.mjs", "--loader", "z", "approved.js"},
       "/usr/bin/node -r x.js --import=./y.mjs --loader z /home/ada/project/approved.js"},
      {"/usr/bin/node", {"node", "--conditions", "dev", "a.js"}, "/usr/bin/node /home/ada/project/a.js"},
      {"/usr/bin/perl", {"perl", "-MEvil", "-Ilib", "a.pl"}, "/usr/bin/perl -MEvil -Ilib /home/ada/project/a.pl"},
      {"/usr/bin/lua5.4", {"lua5.4", "-l", "evil", "a.lua"}, "/usr/bin/lua5.4 -l evil /home/ada/project/a.lua"},
      {"/usr/bin/node", {"node", "--inspect=9229", "/opt/mcp/index.js"}, "/usr/bin/node /opt/mcp/index.js"},
      {"/usr/bin/node", {"node", "-e", "run()\nexit()"}, "/usr/bin/node -e run() exit()"},
      {"/usr/local/bin/deno", {"deno", "run", "-A", "main.ts"}, "/usr/local/bin/deno /home/ada/project/main.ts"},
      {"/usr/bin/ruby3.1", {"ruby", "-I", "lib", "-rjson", "bin/agent"},
       "/usr/bin/ruby3.1 -I lib -rjson /home/ada/project/bin/agent"},
      {"/usr/bin/perl", {"perl", "-e", "print 1"}, "/usr/bin/perl -e print 1"},
      {"/usr/bin/php8.2", {"php", "-d", "x=1", "-f", "a.php"}, "/usr/bin/php8.2 -d x=1 /home/ada/project/a.php"},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentCallerIdentity::name(c.executable, c.arguments, cwd), c.expected) << c.expected;
}

TEST(AgentCallerIdentity, VariablesThatLoadCodeAreNoticed) {
  struct Case {
    std::string executable;
    std::vector<std::string> environment;
    bool loads;
  };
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

TEST(AgentCallerIdentity, LongInlineCodeKeepsDifferentProgramsApart) {
  const std::string start(150, 'x');
  auto one = AgentCallerIdentity::name("/usr/bin/node", {"node", "-e", start + "a"}, "/");
  auto two = AgentCallerIdentity::name("/usr/bin/node", {"node", "-e", start + "b"}, "/");
  EXPECT_NE(one, two);
  EXPECT_LT(one.size(), 150u);
  EXPECT_EQ(one, AgentCallerIdentity::name("/usr/bin/node", {"node", "-e", start + "a"}, "/"));
}

}  // namespace
}  // namespace pictrove
