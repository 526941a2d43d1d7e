/*
 * Writes a recording's steps as a ticket for a folder-based board and derives the names around it.
 * The project comes from the folder path, the id from the README, and the folder name from the id
 * and a slug of the title. The issue text reuses the report's step and recording lines, so both
 * documents describe the steps alike.
 */
#include "Core/Repro/ReproTicket.h"

#include <algorithm>
#include <vector>

#include "Core/Repro/ReproMarkdown.h"
#include "Core/Repro/ReproReport.h"
#include "Core/Repro/ReproTime.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::ReproTicket {

namespace {

constexpr std::size_t maximumSlugLength = 50;

// Numeric characters are what remains of the alphanumerics without letters and marks, so digits of
// other scripts count too.
bool isNumber(char32_t c) { return Unicode::isAlphanumeric(c) && !Unicode::isLetter(c) && !Unicode::isMark(c); }

// Judged per user-perceived character, by its first scalar, so an accented
// letter written with a combining mark still counts as a letter.
template <class Test>
bool everyCharacter(std::string_view text, Test test) {
  // An empty text passes, which is why the id check rejects empty parts beforehand.
  for (std::string_view g : Unicode::graphemes(text))
    if (!test(Unicode::toUtf32(g).front())) return false;
  return true;
}

}  // namespace

std::optional<std::string> project(std::string_view forFolder) {
  std::string path(forFolder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto cut = path.rfind('/');
  if (cut == std::string::npos) return std::nullopt;
  std::string last = path.substr(cut + 1);
  if (std::find(columns.begin(), columns.end(), last) == columns.end()) return std::nullopt;
  std::string parent = path.substr(0, cut);
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  std::string name = parent.substr(parent.rfind('/') == std::string::npos ? 0 : parent.rfind('/') + 1);
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> nextFreeID(std::string_view readme) {
  for (const std::string& line : Whitespace::lines(readme)) {
    if (Unicode::lowercased(line).find("next free id") == std::string::npos) continue;
    std::u32string token;
    std::vector<std::string> tokens;
    // The added space ends the last word of the line; without it an id at the very end would be
    // lost.
    for (char32_t c : Unicode::toUtf32(line) + U' ') {
      if (Unicode::isAlphanumeric(c) || c == U'-') {
        token.push_back(c);
      } else if (!token.empty()) {
        tokens.push_back(Unicode::toUtf8(token));
        token.clear();
      }
    }
    // Ordinary words such as "next" fail for lack of a dash. If no word on this line is an id, the
    // search goes on to later lines that contain the phrase.
    for (const std::string& t : tokens)
      if (auto id = normalizedID(t)) return id;
  }
  return std::nullopt;
}

std::optional<std::string> normalizedID(std::string_view text) {
  std::string id = Unicode::lowercased(Unicode::trimmed(text));
  auto dash = id.find('-');
  // Exactly one dash is allowed, so "ptv-036" passes and "ptv-03-6" does not.
  if (dash == std::string::npos || id.find('-', dash + 1) != std::string::npos) return std::nullopt;
  std::string_view prefix = std::string_view(id).substr(0, dash), number = std::string_view(id).substr(dash + 1);
  if (prefix.empty() || number.empty()) return std::nullopt;
  // The prefix may contain numbers but must start with a letter: "p2-14" is an id, "2p-14" is not.
  if (!Unicode::isLetter(Unicode::toUtf32(Unicode::graphemes(prefix).front()).front())) return std::nullopt;
  if (!everyCharacter(prefix, [](char32_t c) { return Unicode::isLetter(c) || isNumber(c); })) return std::nullopt;
  if (!everyCharacter(number, isNumber)) return std::nullopt;
  return id;
}

std::string slug(std::string_view title) {
  // Folding case and removing diacritics first lets an accented letter survive as its plain ASCII
  // letter instead of splitting the word.
  std::string folded = Unicode::lowercased(Unicode::withoutDiacritics(Unicode::caseFolded(title)));
  std::string out, word;
  auto take = [&]() {
    if (word.empty()) return true;
    // Counts the dash as well: 45 characters so far plus a dash and a four-letter word make 50 and
    // fit, while a five-letter word does not.
    std::size_t length = out.size() + (out.empty() ? 0 : 1) + word.size();
    if (length > maximumSlugLength) return false;
    out += (out.empty() ? "" : "-") + word;
    word.clear();
    return true;
  };
  // The added space flushes the last word. Runs of other characters give a single dash, because an
  // empty word adds nothing. The first word that does not fit ends the slug, so words are never
  // cut, and a first word over 50 characters leaves only "bug".
  for (char c : folded + ' ') {
    bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (ascii)
      word += c;
    else if (!take())
      break;
  }
  return out.empty() ? "bug" : out;
}

std::string folderName(std::string_view id, std::string_view title) { return std::string(id) + "-" + slug(title); }

std::string keyFrameName(int step) { return "step-" + std::to_string(step) + ".png"; }

// The id and priority are written as passed, apart from the id's upper case in the heading, so
// callers should normalize them first.
std::string issue(const ReproDocument& document, std::string_view id, std::string_view priority, Date created,
                  const std::optional<std::string>&) {
  using ReproMarkdown::escape;
  std::vector<std::string> lines{
      "---",
      "created: " + document.formatted(created, "yyyy-MM-dd"),
      "priority: " + std::string(priority),
      "tags: [bug, repro]",
      "---",
      "",
      "# " + Unicode::uppercased(id) + " \u00B7 " + escape(document.heading()),
      "",
      "## Problem",
      "",
      "<!-- What goes wrong, in a sentence or two. -->",
      "",
      "Steps to reproduce (recorded with Pictrove):",
      "",
  };
  for (std::string& l : ReproReport::markdownSteps(document.steps)) lines.push_back(std::move(l));
  for (const char* l : {"", "Expected: <!-- what should happen -->", "", "Actual: <!-- what happens instead -->", "",
                        "## Done when", "", "Following the steps above gives the expected result.", "", "## Notes",
                        ""})
    lines.emplace_back(l);
  for (const std::string& e : document.environment()) lines.push_back("- " + escape(e));
  lines.push_back("- " + ReproReport::recordingLine(document) + "; add it to this folder or link it.");

  if (!document.keyFrames.empty()) {
    for (const char* l : {"", "## Vistrel", "", "### Before", ""}) lines.emplace_back(l);
    for (std::size_t i = 0; i < document.keyFrames.size(); ++i) {
      // The link is relative to the ticket's folder, so the pictures must lie beside issue.md
      // under these names.
      lines.push_back("![Step " + std::to_string(i + 1) + "](./" + document.keyFrames[i] + ")");
      lines.emplace_back();
    }
    for (const char* l : {"### After", "", "<!-- Add after PNGs when the fix ships. -->", "", "## Screenshots", "",
                          "| File | Phase | Step | Notes |", "| ---- | ----- | ---- | ----- |"})
      lines.emplace_back(l);
    const auto& steps = document.steps.steps;
    // Each row needs both a picture and a step, so the loop stops at the shorter list. Extra
    // pictures still appear above, without a row.
    for (std::size_t i = 0; i < document.keyFrames.size() && i < steps.size(); ++i)
      lines.push_back("| " + document.keyFrames[i] + " | before | " + std::to_string(i + 1) + " | " +
                      escape(steps[i].text()) + " (" + ReproTime::text(steps[i].time) + ") |");
  }
  return ReproReport::joined(lines) + "\n";
}

}  // namespace pictrove::ReproTicket
