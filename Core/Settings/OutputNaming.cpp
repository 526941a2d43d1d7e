/*
 * Builds file names that fit the byte limit and searches for a free one. uniqueURL wraps the
 * caller's path test for uniqueName, which numbers its candidates upward. Each candidate goes
 * through fitted, where the base gives way so that the number and extension stay whole.
 */
#include "Core/Settings/OutputNaming.h"

#include "Core/Settings/FilenamePattern.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::OutputNaming {

namespace {

std::string withoutTrailingSpaces(const std::string& text) {
  std::u32string chars = Unicode::toUtf32(text);
  std::size_t end = chars.size();
  while (end > 0 && Whitespace::isSpace(chars[end - 1])) --end;
  if (end == chars.size()) return text;
  return Unicode::toUtf8(std::u32string_view(chars).substr(0, end));
}

}  // namespace

std::string fitted(std::string_view base, std::string_view suffix) {
  const std::size_t limit = FilenamePattern::maxFileNameBytes;
  if (base.size() + suffix.size() <= limit) return std::string(base) + std::string(suffix);
  // For ".png" the room is 255 - 4 = 251 bytes. The test keeps the unsigned subtraction from
  // wrapping; a suffix that fills the limit leaves no room for the base.
  std::size_t room = suffix.size() < limit ? limit - suffix.size() : 0;
  return withoutTrailingSpaces(Unicode::prefixFittingBytes(base, room)) + std::string(suffix);
}

namespace {

// Candidate `number` (1 for the plain name) of the sequence.
std::string candidate(std::string_view base, std::size_t number, std::string_view fileExtension) {
  std::string suffix;
  if (number > 1) suffix = " " + std::to_string(number);
  if (!fileExtension.empty()) {
    suffix += '.';
    suffix += fileExtension;
  }
  return fitted(base, suffix);
}

}  // namespace

std::string uniqueName(std::string_view base, std::string_view fileExtension,
                       const std::function<bool(const std::string&)>& exists) {
  // The count has no upper end, so `exists` has to answer false for some candidate.
  for (std::size_t n = 1;; ++n) {
    std::string name = candidate(base, n, fileExtension);
    if (!exists(name)) return name;
  }
}

std::filesystem::path uniqueURL(const std::filesystem::path& folder, std::string_view base,
                                std::string_view fileExtension,
                                const std::function<bool(const std::filesystem::path&)>& exists) {
  std::string name = uniqueName(base, fileExtension, [&](const std::string& n) { return exists(folder / n); });
  return folder / name;
}

}  // namespace pictrove::OutputNaming
