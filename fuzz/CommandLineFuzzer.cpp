// The command-line request language: one argument word per input line.
#include "Core/Agents/AgentCommandLine.h"
#include "Core/Agents/AgentUsageError.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto words = fuzz::pieces(fuzz::text(data, size), '\n');
  if (words.size() == 1 && words[0].empty()) words.clear();
  // A mistake in the words is answered with its usage error; anything else
  // escaping is a fault.
  try {
    AgentCommandLine::parse(words, "/home/someone/project", "/home/someone");
  } catch (const AgentUsageError&) {
  }
  AgentCommandLine::command(words);
  return 0;
}
