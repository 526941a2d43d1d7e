// The capture search index file, then searches over what was read; then the
// lookup made from what was read, which must answer as the index read
// whole does; then that lookup with its bytes changed where the input says
// but its blocks checking out, as a file made on purpose could be: taken
// or refused, never read out of bounds. A file the one-pass reader takes
// must read the same with the general JSON reader, and read a few bytes at
// a time the same as read whole.
#include <algorithm>
#include <cstdlib>

#include "Core/AI/CaptureSearchIndex.h"
#include "Core/AI/SearchIndexScanner.h"
#include "Core/AI/SearchIndexStore.h"
#include "Core/AI/SearchLookupFile.h"
#include "Core/AI/StoredSearchIndex.h"
#include "Core/Base/CheckedFile.h"
#include "Core/History/HistoryEntry.h"
#include "fuzz/FuzzInput.h"

namespace {

using namespace pictrove;

const std::vector<std::string_view> queries = {"invoice crash", "k", "\"error log\"", "", "zyxwvut", "caf\u00E9 zz",
                                               "a b"};

// The lookup beside `json` written again with its body's bytes changed at
// the places the input names, each block's hash made anew.
void rewrittenOnPurpose(const std::filesystem::path& json, std::string_view text) {
  const std::filesystem::path lookup = SearchLookupFile::beside(json);
  const auto origin = SearchLookupFile::originOf(json);
  std::error_code error;
  auto file = CheckedFile::open(lookup, SearchLookupFile::magic, error);
  if (!origin || !file) return;
  CheckedFile::Buffer buffer;
  const auto read = file->read(0, static_cast<std::size_t>(file->size()), buffer);
  if (!read || read->empty()) return;
  std::string body(*read);
  const std::string header(file->header());
  for (std::size_t at = 0; at + 1 < text.size(); at += 2)
    body[static_cast<unsigned char>(text[at]) * 131 % body.size()] ^= text[at + 1];
  {
    auto writer = CheckedFileWriter::create(lookup, SearchLookupFile::magic, error);
    if (!writer) return;
    writer->append(body);
    if (writer->finish(header)) return;
  }
  const auto opened = SearchLookupFile::open(lookup, *origin, error);
  if (!opened) return;
  const StoredSearchIndex index(opened);
  std::vector<HistoryEntry> history;
  for (std::size_t doc = 0; doc < opened->docCount(); ++doc) {
    HistoryEntry capture;
    capture.path = std::string(opened->key(static_cast<SearchLookupFile::Doc>(doc)));
    history.push_back(capture);
  }
  for (std::string_view query : queries) {
    (void)index.search(query, history);
    (void)index.search(query, index.matched(std::make_shared<const std::vector<HistoryEntry>>(history)), 1);
    if (!history.empty()) {
      (void)index.excerpt(query, history.front().path);
      (void)index.hiddenExcerpt(query, history.back().path);
    }
  }
  (void)index.entries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  for (std::string_view query : queries) index.search(query, history);

  // The lookup made from what was read (or from two fixed entries) answers
  // as the index read whole does, and holds the same.
  if (index.entries().empty())
    index = CaptureSearchIndex(std::map<std::string, SearchIndexEntry>{
        {"/a", {"/a", "invoice crash", "Log"}}, {"/b", {"/b", "caf\u00E9 k", std::nullopt}}});
  SearchIndexStore saved(scratch.folder() / "Saved.json");
  if (saved.save(index)) std::abort();
  // Read back: text beyond UTF-8 is written as the JSON library writes it.
  const CaptureSearchIndex reread = SearchIndexStore(saved.url()).load();
  const StoredSearchIndex opened = saved.open();
  if (!opened.base() || opened.entries() != reread.entries()) std::abort();
  std::vector<HistoryEntry> all;
  for (const auto& [path, entry] : reread.entries()) {
    HistoryEntry capture;
    capture.path = path;
    all.push_back(capture);
  }
  all.emplace_back().path = "/unindexed k zyxwvut.png";
  for (std::string_view query : queries)
    if (opened.search(query, all) != reread.search(query, all)) std::abort();
  rewrittenOnPurpose(saved.url(), text);
  scratch.clear();
  return 0;
}
