/*
 * Turns an engine choice into the text that is stored and back, and into the words shown for it.
 * The choice is a variant with exactly one alternative set, and the methods test off and local
 * first, then the cloud provider, which leaves the command line tool. `parse` and `rawValue` must
 * change together, or stored choices no longer parse.
 */
#include "SibraKit/SibraAI/AIEngine.h"

namespace sibra {

std::optional<AIEngine> AIEngine::parse(std::string_view text) {
  if (text == "off") return off();
  if (text == "apple") return local();
  // The prefix is cut off by its length, 6 here and 4 for "cli."; an unknown id falls through to
  // none. The `sibra::` is needed because a member of the same name hides the free function.
  if (text.starts_with("cloud."))
    if (auto p = sibra::cloudProvider(text.substr(6))) return cloud(*p);
  if (text.starts_with("cli."))
    if (auto t = sibra::commandLineTool(text.substr(4))) return commandLine(*t);
  return std::nullopt;
}

std::vector<AIEngine> AIEngine::all(bool includingCommandLine) {
  std::vector<AIEngine> engines{off(), local()};
  for (CloudProvider p : allCloudProviders) engines.push_back(cloud(p));
  if (includingCommandLine)
    for (CommandLineAITool t : allCommandLineTools) engines.push_back(commandLine(t));
  return engines;
}

std::optional<CloudProvider> AIEngine::cloudProvider() const {
  if (auto p = std::get_if<CloudProvider>(&value_)) return *p;
  return std::nullopt;
}

std::optional<CommandLineAITool> AIEngine::commandLineTool() const {
  if (auto t = std::get_if<CommandLineAITool>(&value_)) return *t;
  return std::nullopt;
}

std::string AIEngine::rawValue() const {
  if (isOff()) return "off";
  if (isLocal()) return "apple";
  if (auto p = cloudProvider()) return "cloud." + std::string(id(*p));
  // Only the fourth alternative is left here, so the optional holds a value.
  return "cli." + std::string(id(*commandLineTool()));
}

std::string AIEngine::title() const {
  if (isOff()) return "Off";
  if (isLocal()) return "Local model";
  if (auto p = cloudProvider()) return std::string(sibra::title(*p)) + " (your key)";
  return std::string(sibra::title(*commandLineTool())) + " (on this computer)";
}

std::optional<std::string> AIEngine::recipient() const {
  if (auto p = cloudProvider()) return std::string(company(*p));
  if (auto t = commandLineTool()) return std::string(company(*t));
  return std::nullopt;
}

}  // namespace sibra
