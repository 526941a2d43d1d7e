#include "Core/AI/SearchTerms.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Core/AI/SearchWordsFile.h"
#include "Core/Base/ContentHash.h"
#include "Core/Base/MappedFile.h"

namespace pictrove {

namespace {

constexpr std::string_view termsMagic = "PTRVTRMS";
// Raised whenever the words are chosen or laid out otherwise.
constexpr std::uint32_t termsLayout = 1;
// What names the file it was made from, then the hash of that file's bytes.
constexpr std::size_t termsOriginLength = 8 + 4 + 8 + 4 * 8 + 8;
constexpr std::size_t termsHeaderLength = termsOriginLength + 8;
constexpr std::size_t termsCheckLength = 8;

template <typename Number>
void putRaw(std::string& out, Number value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

std::string termsHeader(const SearchTerms::Origin& origin, std::uint64_t wordsLength) {
  std::string out(termsMagic);
  putRaw(out, termsLayout);
  const auto stamp = SearchWordsFile::unicodeStamp();
  out.append(stamp.data(), stamp.size());
  putRaw(out, origin.size);
  putRaw(out, origin.inode);
  putRaw(out, origin.seconds);
  putRaw(out, origin.nanoseconds);
  putRaw(out, wordsLength);
  return out;
}

}  // namespace

std::optional<SearchTerms::Origin> SearchTerms::originOf(const std::filesystem::path& indexFile) {
  struct stat info {};
  if (::stat(indexFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return Origin{std::uint64_t(info.st_size), std::uint64_t(info.st_ino), std::int64_t(info.st_mtim.tv_sec),
                std::int64_t(info.st_mtim.tv_nsec)};
}

std::filesystem::path SearchTerms::beside(const std::filesystem::path& indexFile) {
  return std::filesystem::path(indexFile).replace_extension(".terms");
}

std::string SearchTerms::framed(const CaptureSearchIndex& index, const Origin& origin, std::uint64_t content) {
  // The index's words, each followed by a space, some perhaps no entry
  // holds any more: a word too many only sends a search to the index.
  const std::string_view letters = index.words();
  std::vector<std::string_view> sorted;
  for (std::size_t at = 0; at < letters.size();) {
    std::size_t end = letters.find(' ', at);
    if (end == std::string_view::npos) end = letters.size();
    if (end > at) sorted.push_back(letters.substr(at, end - at));
    at = end + 1;
  }
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::string words;
  words.reserve(letters.size());
  for (std::string_view word : sorted) {
    words += word;
    words += '\n';
  }
  std::string out = termsHeader(origin, words.size());
  putRaw(out, content);
  out.reserve(out.size() + words.size() + termsCheckLength);
  out += words;
  putRaw(out, ContentHash::of(out));
  return out;
}

std::optional<std::string_view> SearchTerms::words(std::string_view file, const Origin& origin) {
  if (file.size() < termsHeaderLength + termsCheckLength) return std::nullopt;
  const std::uint64_t length = file.size() - termsHeaderLength - termsCheckLength;
  if (file.substr(0, termsOriginLength) != termsHeader(origin, length)) return std::nullopt;
  const std::string_view body = file.substr(0, file.size() - termsCheckLength);
  std::uint64_t check;
  std::memcpy(&check, file.data() + body.size(), termsCheckLength);
  if (check != ContentHash::of(body)) return std::nullopt;
  return file.substr(termsHeaderLength, std::size_t(length));
}

std::optional<SearchTerms> SearchTerms::open(const std::filesystem::path& indexFile) {
  const auto origin = originOf(indexFile);
  if (!origin) return std::nullopt;
  // Mapped, not read: reading copies every byte into fresh pages, several
  // times the cost of the check. The file is only ever replaced whole.
  auto file = MappedFile::open(beside(indexFile), largestFile);
  if (!file) return std::nullopt;
  // The index file replaced while its terms were opened: they may be of the old one.
  if (originOf(indexFile) != origin) return std::nullopt;
  auto held = std::make_shared<const MappedFile>(std::move(*file));
  const auto found = words(held->bytes(), *origin);
  if (!found) return std::nullopt;
  SearchTerms terms(*found);
  std::memcpy(&terms.madeFrom_, held->bytes().data() + termsOriginLength, 8);
  terms.file_ = std::move(held);
  return terms;
}

bool SearchTerms::holds(std::string_view foldedWord) const {
  if (foldedWord.empty()) return true;
  return ::memmem(words_.data(), words_.size(), foldedWord.data(), foldedWord.size()) != nullptr;
}

std::optional<std::string> SearchTerms::missingWord(const std::string& folded) const {
  if (folded.empty()) return std::string();
  // A folded query's words hold no space and no line break, which part the
  // words here: a word found in these bytes lies inside one of them.
  for (std::size_t at = 0; at < folded.size();) {
    std::size_t end = folded.find(' ', at);
    if (end == std::string::npos) end = folded.size();
    const std::string_view word = std::string_view(folded).substr(at, end - at);
    if (!holds(word)) return std::string(word);
    at = end + 1;
  }
  return std::nullopt;
}

std::optional<std::vector<SearchHit>> SearchTerms::answer(std::string_view query,
                                                          const std::vector<HistoryEntry>& history,
                                                          std::size_t excerpts) const {
  if (!missingWord(CaptureSearchIndex::normalize(query))) return std::nullopt;
  // An index that lacks one of the words finds only the captures it
  // doesn't hold, by their file names, as the empty index does.
  return CaptureSearchIndex().search(query, history, excerpts);
}

std::optional<std::vector<SearchHit>> SearchTerms::answer(std::string_view query,
                                                          const std::vector<HistoryEntry>& history,
                                                          const HistoryNames& names, std::size_t excerpts) const {
  const auto missing = missingWord(CaptureSearchIndex::normalize(query));
  if (!missing) return std::nullopt;
  if (missing->empty()) return CaptureSearchIndex().search(query, history, excerpts);
  // Only a capture whose file name holds the missing word may be found: the
  // others are left out before the search, which keeps the history's order.
  std::vector<HistoryEntry> named;
  for (std::uint32_t at : names.mayHold(*missing)) named.push_back(history[at]);
  return CaptureSearchIndex().search(query, named, excerpts);
}

}  // namespace pictrove
