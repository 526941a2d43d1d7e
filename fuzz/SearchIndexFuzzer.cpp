// The capture search index file, then searches over what was read.
#include "Core/AI/SearchIndexStore.h"
#include "Core/History/HistoryEntry.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto& scratch = fuzz::Scratch::shared();
  SearchIndexStore store(scratch.file("SearchIndex.json", fuzz::text(data, size)));
  auto index = store.load();
  std::vector<HistoryEntry> history;
  for (const auto& [path, entry] : index.entries()) {
    HistoryEntry capture;
    capture.path = path;
    history.push_back(capture);
  }
  for (std::string_view query : {"invoice crash", "k", "\"error log\"", ""}) index.search(query, history);
  scratch.clear();
  return 0;
}
