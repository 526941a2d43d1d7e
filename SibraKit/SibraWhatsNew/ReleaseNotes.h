#pragma once
// A version's notes as the bundle ships them: a small Markdown-like file of
// one heading, list items and paragraphs, one line each.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

struct ReleaseNotes {
  std::optional<std::string> title;
  std::vector<std::string> items;
  std::vector<std::string> paragraphs;

  // A title alone counts as empty.
  bool isEmpty() const { return items.empty() && paragraphs.empty(); }
  bool operator==(const ReleaseNotes&) const = default;

  // Never fails: every line is a heading, an item or a paragraph.
  static ReleaseNotes parse(std::string_view text);
  // "<version>.md" in `resources`/ReleaseNotes, else in `resources` itself;
  // none when missing, not UTF-8, or empty.
  static std::optional<ReleaseNotes> bundled(std::string_view version, const std::filesystem::path& resources);
};

}  // namespace pictrove
