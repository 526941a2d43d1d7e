// Sends its arguments over the agent link exactly as given, with no parsing
// of its own, and prints the answer: the tests put it in the stand-in bundle
// in the MCP server's place to reach the link's limits.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AgentShared/AgentLink.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  bool json = false;
  for (const auto& word : words) json = json || word == "--json";
  char directory[4096] = "/";
  if (::getcwd(directory, sizeof directory) == nullptr) directory[0] = '/';
  auto response = pictrove::AgentLink::send(words, pictrove::AgentChannel::mcp, "raw", directory, json);
  std::fputs((response.output + "\n").c_str(), response.ok ? stdout : stderr);
  return static_cast<int>(response.code);
}
