// The capture search index file, then searches over what was read; then the
// same bytes as the index's saved folded words, then as the terms beside
// the file. A file the one-pass reader
// takes must read the same with the general JSON reader, and read a few
// bytes at a time the same as read whole.
#include <algorithm>
#include <cstdlib>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/HistoryNames.h"
#include "Core/AI/SearchIndexScanner.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchTerms.h"
#include "Core/History/HistoryEntry.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  const std::string_view text = fuzz::text(data, size);
  std::size_t at = 0;
  const SearchIndexScanner::Source pieces = [&](char* into, std::size_t room) -> std::optional<std::size_t> {
    const std::size_t n = std::min({room, text.size() - at, std::size_t{1} + at % 5});
    std::copy_n(text.data() + at, n, into);
    at += n;
    return n;
  };
  const auto quick = SearchIndexScanner::entries(text);
  if (SearchIndexScanner::entries(pieces, 1 + size % 7) != quick) std::abort();
  if (quick) {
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
  // The same bytes as the folded words kept beside the file, for what was
  // read or for two fixed entries: refused, or taken and searched.
  const auto entries = index.entries().empty()
                           ? std::map<std::string, SearchIndexEntry>{{"/a", {"/a", "invoice crash", "Log"}},
                                                                     {"/b", {"/b", "caf\u00E9 k", std::nullopt}}}
                           : index.entries();
  ByteArena texts;
  std::map<std::string, IndexedCapture> indexed;
  for (const auto& [path, entry] : entries)
    indexed.emplace(path, IndexedCapture{entry.path, texts.add(entry.text), entry.smartName});
  if (auto restored = CaptureSearchIndex::withSavedWords(std::move(texts), std::move(indexed), text)) {
    if (restored->entries() != entries) std::abort();
    for (std::string_view query : {"invoice crash", "k", "cafe"}) restored->search(query, history);
  }
  // As the terms file: refused unless whole and made from the file beside
  // it; taken as words, they answer or send the search to the index. The
  // terms made from what was read answer only as the index does.
  (void)SearchTerms::open(store.url());
  (void)SearchTerms::open(scratch.file("Terms.json", "{}"));
  scratch.file("Terms.terms", text);
  (void)SearchTerms::open(scratch.file("Terms.json", "{}"));
  const SearchTerms::Origin origin{size, 1, 2, 3};
  (void)SearchTerms::words(text, origin);
  const std::string framed = SearchTerms::framed(index, origin, size);
  const auto made = SearchTerms::words(framed, origin);
  if (!made) std::abort();
  for (std::string_view query : {"invoice crash", "k", "zyxwvut", "", "caf\u00E9 zz"}) {
    (void)SearchTerms(text).answer(query, history);
    const auto answer = SearchTerms(*made).answer(query, history);
    if (answer && *answer != index.search(query, history)) std::abort();
    if (SearchTerms(*made).answer(query, history, HistoryNames(history)) != answer) std::abort();
  }
  scratch.clear();
  return 0;
}
