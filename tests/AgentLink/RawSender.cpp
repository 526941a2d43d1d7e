// Sends its arguments over the agent link exactly as given, with no parsing
// of its own, and prints the answer: the tests put it in the stand-in bundle
// in the MCP server's place to reach the link's limits. With
// PICTROVE_TEST_WAIT it first waits for a line on that pipe, so a test can
// change things around a running helper.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AgentShared/AgentLink.h"

int main(int argc, char** argv) {
  if (const char* gate = std::getenv("PICTROVE_TEST_WAIT")) {
    std::ifstream in(gate);
    std::string line;
    std::getline(in, line);
  }
  std::vector<std::string> words(argv + 1, argv + argc);
  bool json = false;
  for (const auto& word : words) json = json || word == "--json";
  char directory[4096] = "/";
  if (::getcwd(directory, sizeof directory) == nullptr) directory[0] = '/';
  auto response = pictrove::AgentLink::send(words, pictrove::AgentChannel::mcp, "raw", directory, json);
  std::fputs((response.output + "\n").c_str(), response.ok ? stdout : stderr);
  return static_cast<int>(response.code);
}
