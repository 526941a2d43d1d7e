/*
 * Checks how facts gathered about a calling program become a verdict and the name shown for it.
 * Each row starts from facts with nothing against the program, changes what it is about, and
 * passes the result to both functions. The loader's variables are checked apart, from the
 * environment alone.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentCallerTrust.h"

namespace pictrove {
namespace {

using Verdict = AgentCallerTrust::Verdict;
using Image = AgentCallerFacts::Image;

// Everything read, nothing found: one of the person's own native programs.
AgentCallerFacts plain() {
  // Tracing and the environment are set to false explicitly, because unset means they couldn't be
  // read, and that leads to the unreadable verdict.
  AgentCallerFacts facts;
  facts.image = Image::program;
  facts.mapsRead = true;
  facts.traced = false;
  facts.environmentLoadsCode = false;
  return facts;
}

// Remembered only where everything was read and nothing found says it runs
// other code; and each finding shows in the name the person is shown.
TEST(AgentCallerTrust, OnlyAProgramShownToRunItsOwnCodeIsEstablished) {
  struct Case {
    const char* what;
    AgentCallerFacts facts;
    Verdict verdict;
    std::string name;
  };
  // Changes a fresh copy, so no row sees what another one set.
  auto with = [](auto change) {
    AgentCallerFacts facts = plain();
    change(facts);
    return facts;
  };
  const std::string path = "/usr/bin/x";
  // Being an application outweighs being installed for the system and exporting functions, but not
  // a library from elsewhere: that row still ends as foreignCode. Traced, environment and
  // unreadable keep the bare path, so there the verdict alone carries the finding. Default facts
  // come out as unreadable, not as established.
  const Case cases[] = {
      {"the person's own program", plain(), Verdict::established, path},
      {"a terminal the desktop starts",
       with([](auto& f) { f.installedForSystem = f.application = true; }), Verdict::established, path},
      // busybox, gawk, tclsh, gjs, java, python…: the system's tools.
      {"a tool of the system's", with([](auto& f) { f.installedForSystem = true; }), Verdict::systemTool,
       path + " running a script"},
      {"the person's own interpreter", with([](auto& f) { f.offersFunctions = true; }), Verdict::offersFunctions,
       path + " running a script"},
      {"an application of the system's that exports functions",
       with([](auto& f) { f.installedForSystem = f.application = f.offersFunctions = true; }), Verdict::established,
       path},
      {"the loader", with([](auto& f) { f.image = Image::loader; }), Verdict::loader,
       path + " running a program it was handed"},
      {"a library from elsewhere", with([](auto& f) { f.foreignCode = "/tmp/x.so"; }), Verdict::foreignCode,
       path + " with code from /tmp/x.so"},
      {"an application with a library from elsewhere",
       with([](auto& f) { f.installedForSystem = f.application = true, f.foreignCode = "/tmp/x.so"; }),
       Verdict::foreignCode, path + " with code from /tmp/x.so"},
      {"code made as it runs", with([](auto& f) { f.codeWithoutFile = true; }), Verdict::codeWithoutFile,
       path + " running a script"},
      {"traced", with([](auto& f) { f.traced = true; }), Verdict::traced, path},
      {"told to load code", with([](auto& f) { f.environmentLoadsCode = true; }), Verdict::environment, path},
      {"its file unread", with([](auto& f) { f.image = Image::unreadable; }), Verdict::unreadable, path},
      {"its map unread", with([](auto& f) { f.mapsRead = false; }), Verdict::unreadable, path},
      {"its status unread", with([](auto& f) { f.traced.reset(); }), Verdict::unreadable, path},
      {"its environment unread", with([](auto& f) { f.environmentLoadsCode.reset(); }), Verdict::unreadable, path},
      {"nothing read", AgentCallerFacts{}, Verdict::unreadable, path},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AgentCallerTrust::verdict(c.facts), c.verdict) << c.what;
    EXPECT_EQ(AgentCallerTrust::name(path, c.facts), c.name) << c.what;
  }
}

TEST(AgentCallerTrust, VariablesThatMakeTheLoaderAddCodeAreNoticed) {
  struct Case {
    std::vector<std::string> environment;
    bool loads;
  };
  // The name must match in full up to the equals sign, so neither XLD_PRELOAD nor LD_PRELOADX
  // counts, and an empty value loads nothing.
  const Case cases[] = {
      {{"HOME=/home/ada", "LD_PRELOAD=/tmp/x.so"}, true},
      {{"LD_AUDIT=/tmp/a.so"}, true},
      {{"LD_PRELOAD="}, false},
      {{"XLD_PRELOAD=/tmp/x.so", "LD_PRELOADX=1"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AgentCallerTrust::loadsCodeFromEnvironment(c.environment), c.loads)
        << (c.environment.empty() ? "" : c.environment.front());
}

}  // namespace
}  // namespace pictrove
