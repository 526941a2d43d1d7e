// A bundle's "Info.json", as the helpers read it to find their bundle.
#include "AgentShared/AgentBundle.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto& scratch = fuzz::Scratch::shared();
  scratch.file("Info.json", fuzz::text(data, size));
  AgentBundle::isBundle(scratch.folder());
  scratch.clear();
  return 0;
}
