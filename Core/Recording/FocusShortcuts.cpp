/*
 * Finds which of the user's named shortcuts or programs are absent, and builds the arguments that
 * run a shortcut. `missing` compares names with a tool's list output, while `missingPrograms` has
 * `programPath` search the path variable for each. Names are trimmed before use, so the results
 * hold trimmed names.
 */
#include "Core/Recording/FocusShortcuts.h"

#include <algorithm>

#include "Core/Base/ProgramSearch.h"
#include "Core/Base/SpacesAndTabs.h"
#include "Core/Base/Unicode.h"

namespace pictrove::FocusShortcuts {
namespace {

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Lines trimmed of spaces and tabs; empty ones are dropped.
std::vector<std::string> listedNames(std::string_view output) {
  std::vector<std::string> lines;
  std::u32string line;
  auto flush = [&] {
    std::string trimmed = SpacesAndTabs::trimmed(Unicode::toUtf8(line));
    if (!trimmed.empty()) lines.push_back(std::move(trimmed));
    line.clear();
  };
  // Decoded first, because the line breaks above 0x7F take several bytes in UTF-8. CRLF counts as
  // two breaks, and `flush` drops the empty line between them.
  for (char32_t c : Unicode::toUtf32(output)) {
    if (isLineBreak(c)) flush();
    else line.push_back(c);
  }
  // The last line may have no break after it.
  flush();
  return lines;
}

}  // namespace

std::optional<std::vector<std::string>> runArguments(std::string_view name) {
  std::string trimmed = Unicode::trimmed(name);
  if (trimmed.empty()) return std::nullopt;
  return std::vector<std::string>{"run", std::move(trimmed)};
}

std::vector<std::string> missing(const std::vector<std::string>& names, std::string_view listOutput) {
  std::vector<std::string> listed = listedNames(listOutput);
  std::vector<std::string> result;
  for (const auto& name : names) {
    std::string wanted = Unicode::trimmed(name);
    // A blank name is reported as an empty string, since the list holds no empty lines to match
    // it.
    if (std::find(listed.begin(), listed.end(), wanted) == listed.end()) result.push_back(std::move(wanted));
  }
  return result;
}

std::optional<std::filesystem::path> programPath(std::string_view name, std::string_view pathVariable) {
  if (auto found = ProgramSearch::find(Unicode::trimmed(name), pathVariable)) return std::filesystem::path(*found);
  return std::nullopt;
}

}  // namespace pictrove::FocusShortcuts

namespace pictrove::FocusShortcuts {

// A missing name given twice is reported twice.
std::vector<std::string> missingPrograms(const std::vector<std::string>& names, std::string_view pathVariable) {
  std::vector<std::string> out;
  for (const std::string& name : names)
    if (!programPath(name, pathVariable)) out.push_back(Unicode::trimmed(name));
  return out;
}

}  // namespace pictrove::FocusShortcuts
