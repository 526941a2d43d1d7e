// "Agent Log.json", the agents' request log.
#include "Core/Agents/AgentLogStore.h"
#include "fuzz/FuzzInput.h"

// Loads the input bytes as a stored log and saves the result back; an error from that save aborts
// the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  // Shared between calls, so a run clears it before returning.
  auto& scratch = fuzz::Scratch::shared();
  AgentLogStore store(scratch.file("Agent Log.json", fuzz::text(data, size)));
  auto log = store.load();
  if (store.save(log)) std::abort();
  scratch.clear();
  return 0;
}
