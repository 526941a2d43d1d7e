#pragma once
// Cuts the excerpt of a recognised text around the first query word it holds
// (case and accents ignored, line breaks read as spaces). One finder serves
// every hit of a search: the foldings of the characters beyond ASCII it meets
// are kept, since the texts of one history repeat them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pictrove {

class SnippetFinder {
 public:
  SnippetFinder();
  ~SnippetFinder();
  SnippetFinder(const SnippetFinder&) = delete;
  SnippetFinder& operator=(const SnippetFinder&) = delete;

  // About 30 characters before the first of `words` found in `text` and 50
  // after it, with "…" where the text goes on; none when no word is found.
  std::optional<std::string> find(const std::vector<std::string>& words, std::string_view text);

 private:
  // The characters of a run of the flattened text that holds bytes beyond
  // ASCII, with their foldings.
  struct Stretch {
    std::string folded;
    std::vector<std::uint32_t> byteStarts;  // per character, in the run
    std::vector<std::uint32_t> foldStarts;  // per character, in `folded`
  };
  // A run of the flattened text: ASCII bytes, each a character folding to
  // one byte, or a stretch.
  struct Piece {
    std::uint32_t flatStart;
    std::uint32_t foldStart;
    std::uint32_t firstCharacter;
    std::uint32_t characters;
    std::uint32_t foldLength;
    const Stretch* stretch;  // none for ASCII
  };
  struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // Bytes [begin, end) of the text.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  // The excerpt found without flattening and folding the whole text, when
  // the text allows; false leaves it to the full reading.
  bool quick(const std::vector<std::string>& words, std::string_view text, std::optional<std::string>& excerpt);
  // A query word made ready once for all the texts of a search: the places
  // of two of its rarest bytes, in order, and for each ASCII byte a bit for
  // each place of the word's first 64 that holds it (the 64th for all after).
  struct Probe {
    std::string word;
    std::size_t first = 0;
    std::size_t second = 1;
    std::array<std::uint64_t, 0x80> places{};
  };
  const Probe& probe(const std::string& word);
  // Where the word first starts a character, from that character to the end
  // of the one holding its last byte; none when it stands nowhere, nothing
  // when that can't be told this way. The word is ASCII.
  std::optional<std::optional<Span>> firstOccurrence(const Probe& probe, std::string_view text);
  // The same for the occurrences that take in the folding `folded` of the
  // code point text[at, at + length), with only ASCII before it.
  std::optional<std::optional<Span>> occurrenceAt(const Probe& probe, std::string_view text, std::size_t at,
                                                  std::size_t length, std::string_view folded);
  bool window(std::string_view text, Span found, std::optional<std::string>& excerpt);
  void start(std::string_view text);
  // Reads on to about `rawEnd`, then folds what can't change any more.
  // False when the text turns out to be no UTF-8.
  bool readTo(std::size_t rawEnd);
  bool readAll() { return readTo(raw_.size()); }
  bool done() const { return read_ == raw_.size(); }
  void fold(std::size_t flatEnd);
  // False when the text turns out to be no UTF-8.
  bool search(const std::vector<std::string>& words, std::optional<std::string>& excerpt);
  bool excerpt(std::uint32_t begin, std::size_t last, std::optional<std::string>& excerpt);
  const Stretch& stretch(std::string_view run);
  // Whether the code point is a character of its own between ASCII bytes,
  // and its folding as a character.
  bool alone(std::string_view codePoint);
  // The folding of a code point that stands alone and is no line break;
  // none for others.
  const std::string* aloneFolded(std::string_view codePoint);
  const Stretch& codePoint(std::string_view bytes);
  const Stretch& codePointFolded(std::string_view bytes, char32_t value);
  const std::string& foldedCharacter(std::string_view character);
  // The first character whose folding starts at `at`, if any.
  std::optional<std::uint32_t> characterStartingAt(std::size_t at) const;
  // The index of the first character whose folding starts after byte `at`.
  std::uint32_t characterEndAfter(std::size_t at) const;
  std::size_t flatOffset(std::uint32_t character) const;

  // The text, how far it is read, and whether a line break lies between what
  // was read and what comes next.
  std::string_view raw_;
  std::string lines_;
  std::size_t read_ = 0;
  bool apart_ = false;
  // Bytes written in place, not cleared first.
  struct Bytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // Where `more` bytes past the end go.
    char* room(std::size_t more);
    std::string_view view() const { return {data.get(), size}; }
  };
  Bytes flat_;
  // Scratch of `window`.
  Bytes window_;
  std::size_t flatFolded_ = 0;
  Bytes folded_;
  std::vector<Piece> pieces_;
  std::uint32_t characterCount_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Stretch>, TransparentHash, std::equal_to<>> stretches_;
  std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> characters_;
  std::unordered_map<char32_t, bool> alone_;
  std::unordered_map<char32_t, Stretch> codePoints_;
  // Code points below this (nearly all beyond ASCII that screens show) are
  // looked up by value, without hashing: whether each stands alone (-1 not
  // yet known) and its folding among `codePoints_`. Sized on first use.
  static constexpr char32_t tabled = 0x3000;
  std::vector<std::int8_t> tabledAlone_;
  std::vector<const Stretch*> tabledPoints_;
  // And the folding of each that stands alone and is no line break, none
  // for others, `&unknown_` when not yet known.
  std::vector<const std::string*> tabledAloneFolded_;
  const std::string unknown_;
  std::vector<Probe> probes_;
  // Long stretches are not kept between texts.
  std::vector<std::unique_ptr<Stretch>> once_;
};

}  // namespace pictrove
