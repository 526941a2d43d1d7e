// "History.json" as another version, a crash or a person left it.
#include "Core/History/HistoryStore.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto& scratch = fuzz::Scratch::shared();
  HistoryStore store(scratch.file("History.json", fuzz::text(data, size)));
  auto history = store.load();
  // Whatever was read saves, and reads back as the same text.
  if (store.save(history)) std::abort();
  auto text = HistoryStore::encode(history);
  if (HistoryStore::encode(store.load()) != text) std::abort();
  scratch.clear();
  return 0;
}
