#pragma once
// Writes a search lookup file (SearchLookupFile) from the entries of an
// index, one at a time in the order of their keys, in little memory: the
// texts and the captures' words go to disk as they come, and only the lists
// of captures by word are laid out in memory. An entry whose words were
// folded before, in another lookup file, is taken with those words as they
// are, not folded again.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Core/AI/SearchLookupFile.h"
#include "Core/AI/WordFolding.h"
#include "Core/Base/CheckedFile.h"

namespace pictrove {

class SearchLookupWriter {
 public:
  // Writes to a temporary file beside `lookupFile`.
  static std::unique_ptr<SearchLookupWriter> create(const std::filesystem::path& lookupFile, std::error_code& error);
  ~SearchLookupWriter();

  // The next entry: its key, above the one before; the path it holds; its
  // smart name and its text.
  void add(std::string_view key, std::string_view path, const std::optional<std::string_view>& smartName,
           std::string_view text);
  // The same, with its text's words as `from` holds them for `doc`, its
  // text being that capture's text.
  void add(std::string_view key, std::string_view path, const std::optional<std::string_view>& smartName,
           std::string_view text, SearchLookupFile::Reader& from, std::string_view textWords);

  // Moves the file into place, made from the index file at `origin` whose
  // bytes have the ContentHash `contentHash`. A failure of any step before
  // is told here.
  std::error_code finish(const SearchLookupFile::Origin& origin, std::uint64_t contentHash);

 private:
  SearchLookupWriter() = default;
  using WordId = SearchLookupFile::WordId;
  static constexpr WordId none = SearchLookupFile::none;

  WordId intern(std::string_view word);
  void grow();
  void startEntry(std::string_view key, std::string_view path, const std::optional<std::string_view>& smartName,
                  std::string_view text);
  void addWord(WordId id, bool name);
  void endEntry();
  void flushCodes();
  // The captures' words after the texts, the lists of captures by word,
  // the words and their places.
  std::error_code writeLists(std::uint64_t& listsLength);

  std::unique_ptr<CheckedFileWriter> out_;
  std::error_code error_;
  // The captures' words as numbers, to disk as they come and read back once
  // the words are all known.
  int codesFd_ = -1;
  std::string codes_;
  std::uint64_t codesWritten_ = 0;
  std::size_t entryCodes_ = 0;
  std::size_t entryNameCodes_ = 0;

  // The words, each with a space after it, in the order first met, and the
  // table to find them by.
  std::string letters_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> table_;
  // Per word: the capture that last listed it, and the bytes of its lists.
  struct Counts {
    std::uint32_t lastText = none;
    std::uint32_t lastName = none;
    std::uint32_t textBytes = 0;
    std::uint32_t nameBytes = 0;
  };
  std::vector<Counts> counts_;

  std::string keys_;
  std::vector<std::uint32_t> keyStarts_ = {0};
  std::string names_;
  std::vector<std::uint32_t> nameStarts_ = {0};
  std::vector<SearchLookupFile::DocPlace> docs_;
  std::string lastKey_;
  std::uint64_t textsLength_ = 0;

  WordFolding::Scratch folding_;
  // Another file's word numbers and what each became here, `none` until met.
  const SearchLookupFile* from_ = nullptr;
  std::vector<WordId> fromWords_;
};

}  // namespace pictrove
