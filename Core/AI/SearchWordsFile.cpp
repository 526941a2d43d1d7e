/*
 * Frames a block of words so that it is read back only beside the index file it was made from.
 * `framed` writes a header, the words and a hash over both; `words` builds the header it would
 * expect now and compares it byte for byte. A changed index file, layout or ICU thus gives
 * nullopt, as a damaged file does.
 */
#include "Core/AI/SearchWordsFile.h"

#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <array>
#include <cstring>

#include "Core/Base/ContentHash.h"

namespace pictrove::SearchWordsFile {

namespace {

constexpr std::string_view magic = "PTRVWRDS";
// Raised whenever the words are folded or laid out otherwise.
constexpr std::uint32_t layout = 2;

// The rules the words were folded by: this layout and the Unicode data of
// the ICU in use, which an update may change.
std::array<char, 12> rules() {
  std::array<char, 12> stamp{};
  std::memcpy(stamp.data(), &layout, 4);
  const auto unicode = unicodeStamp();
  std::memcpy(stamp.data() + 4, unicode.data(), unicode.size());
  return stamp;
}

// Copied in the machine's own byte order, as `numberAt` reads it.
void putNumber(std::string& out, std::uint64_t value) {
  char bytes[8];
  std::memcpy(bytes, &value, 8);
  out.append(bytes, 8);
}

std::uint64_t numberAt(std::string_view bytes, std::size_t at) {
  std::uint64_t value;
  std::memcpy(&value, bytes.data() + at, 8);
  return value;
}

std::string header(Origin origin, std::uint64_t wordsLength) {
  std::string out(magic);
  const auto stamp = rules();
  out.append(stamp.data(), stamp.size());
  putNumber(out, origin.size);
  putNumber(out, origin.hash);
  putNumber(out, wordsLength);
  return out;
}

// Magic, stamp and three numbers, 44 bytes in all; must change together with `header`. The words'
// length comes last, at byte 36.
constexpr std::size_t headerLength = 8 + 12 + 3 * 8;

}  // namespace

std::array<char, 8> unicodeStamp() {
  std::array<char, 8> stamp{};
  UVersionInfo icu{}, unicode{};
  u_getVersion(icu);
  u_getUnicodeVersion(unicode);
  std::memcpy(stamp.data(), icu, 4);
  std::memcpy(stamp.data() + 4, unicode, 4);
  return stamp;
}

Origin originOf(std::string_view indexFileBytes) { return {indexFileBytes.size(), ContentHash::of(indexFileBytes)}; }

std::filesystem::path beside(const std::filesystem::path& indexFile) {
  return std::filesystem::path(indexFile).replace_extension(".words");
}

std::string framed(std::string_view words, Origin origin) {
  std::string out = header(origin, words.size());
  out.reserve(out.size() + words.size() + 8);
  out += words;
  putNumber(out, ContentHash::of(out));
  return out;
}

// The result points into `file`, so it is valid only while those bytes are.
std::optional<std::string_view> words(std::string_view file, Origin origin) {
  if (file.size() < headerLength + 8) return std::nullopt;
  const std::uint64_t length = numberAt(file, headerLength - 8);
  // The size check above keeps this from wrapping below zero. A file of 100 bytes must state 48.
  if (length != file.size() - headerLength - 8) return std::nullopt;
  if (file.substr(0, headerLength) != header(origin, length)) return std::nullopt;
  const std::string_view body = file.substr(0, file.size() - 8);
  if (numberAt(file, body.size()) != ContentHash::of(body)) return std::nullopt;
  return file.substr(headerLength, static_cast<std::size_t>(length));
}

}  // namespace pictrove::SearchWordsFile
