// The capture search index file, then searches over what was read. A file the
// one-pass reader takes must read the same with the general JSON reader.
#include <cstdlib>

#include "Core/AI/SearchIndexScanner.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/History/HistoryEntry.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  const std::string_view text = fuzz::text(data, size);
  if (auto quick = SearchIndexScanner::entries(text)) {
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    const auto general = json.is_discarded() ? std::nullopt : CaptureSearchIndex::fromJson(json);
    if (!general || general->entries() != *quick) std::abort();
  }
  auto& scratch = fuzz::Scratch::shared();
  SearchIndexStore store(scratch.file("SearchIndex.json", text));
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
