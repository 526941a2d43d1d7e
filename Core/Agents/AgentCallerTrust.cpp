/*
 * Turns the facts read about a program into one verdict, the first reason that applies in a fixed
 * order, and builds the shown name from that same verdict. Nothing is kept between calls. The
 * environment scan works on raw entries and uses no facts.
 */
#include "Core/Agents/AgentCallerTrust.h"

#include <string_view>

namespace pictrove::AgentCallerTrust {

Verdict verdict(const AgentCallerFacts& facts) {
  using Image = AgentCallerFacts::Image;
  // Has to come first: the lines below dereference traced and environmentLoadsCode, which are
  // empty when they couldn't be read.
  if (facts.image == Image::unreadable || !facts.mapsRead || !facts.traced || !facts.environmentLoadsCode)
    return Verdict::unreadable;
  if (facts.image == Image::loader) return Verdict::loader;
  if (*facts.traced) return Verdict::traced;
  if (facts.foreignCode) return Verdict::foreignCode;
  if (facts.codeWithoutFile) return Verdict::codeWithoutFile;
  if (*facts.environmentLoadsCode) return Verdict::environment;
  // Decides before offersFunctions is looked at, so a system application that exports functions is
  // still established.
  if (facts.installedForSystem) return facts.application ? Verdict::established : Verdict::systemTool;
  if (facts.offersFunctions) return Verdict::offersFunctions;
  return Verdict::established;
}

std::string name(const std::string& executable, const AgentCallerFacts& facts) {
  switch (verdict(facts)) {
    case Verdict::loader: return executable + " running a program it was handed";
    case Verdict::foreignCode: return executable + " with code from " + *facts.foreignCode;
    case Verdict::codeWithoutFile:
    case Verdict::systemTool:
    case Verdict::offersFunctions: return executable + " running a script";
    case Verdict::established:
    case Verdict::unreadable:
    case Verdict::traced:
    case Verdict::environment: break;
  }
  return executable;
}

bool loadsCodeFromEnvironment(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    const auto equals = entry.find('=');
    // LD_PRELOAD= with nothing after it counts as unset.
    if (equals == std::string::npos || equals + 1 == entry.size()) continue;
    const std::string_view variable = std::string_view(entry).substr(0, equals);
    if (variable == "LD_PRELOAD" || variable == "LD_AUDIT") return true;
  }
  return false;
}

}  // namespace pictrove::AgentCallerTrust
