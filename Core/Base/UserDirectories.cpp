/*
 * Looks up a named folder by scanning the text line by line, with a leading $HOME as the only
 * variable it expands. A matching line has its value unquoted, turned into a path and stripped of
 * trailing slashes, and a later usable line replaces an earlier one. The second entry point wraps
 * this search and supplies a fallback.
 */
#include "Core/Base/UserDirectories.h"

#include <string>

namespace pictrove::UserDirectories {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The value after "=": a double-quoted word with \\, \", \$ and \` escapes, or
// a bare word up to a blank or a comment.
std::string valueText(std::string_view rest) {
  std::string out;
  if (!rest.empty() && rest.front() == '"') {
    for (std::size_t i = 1; i < rest.size(); ++i) {
      char c = rest[i];
      if (c == '"') break;
      // A backslash before any other character is kept as it is: \$ gives $, but \n stays two
      // characters. A missing closing quote ends the value at the end of the line.
      if (c == '\\' && i + 1 < rest.size() && std::string_view("\\\"$`").find(rest[i + 1]) != std::string_view::npos)
        c = rest[++i];
      out += c;
    }
    return out;
  }
  for (char c : rest) {
    if (blank(c) || c == '#') break;
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> named(std::string_view fileText, std::string_view name,
                                           const std::filesystem::path& home) {
  // The "=" belongs to the key, so a longer variable name or a blank before the sign doesn't
  // match.
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::optional<std::filesystem::path> found;
  while (!fileText.empty()) {
    std::size_t end = fileText.find('\n');
    std::string_view line = fileText.substr(0, end);
    // The text moves past this line before any continue below, so the loop always advances; a last
    // line without a line feed empties it.
    fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    if (!line.starts_with(key)) continue;
    std::string value = valueText(line.substr(key.size()));
    constexpr std::string_view homeWord = "$HOME";
    // $HOME must end the value or be followed by a slash, so "$HOMEpage" is not taken for a folder
    // under home.
    if (value.starts_with(homeWord) && (value.size() == homeWord.size() || value[homeWord.size()] == '/')) {
      // Leading slashes have to go, because joining a path with an absolute one discards the left
      // side. "$HOME//Pictures" becomes Pictures under home.
      std::string below = value.substr(homeWord.size());
      while (!below.empty() && below.front() == '/') below.erase(0, 1);
      found = below.empty() ? home : home / below;
    } else if (value.starts_with('/')) {
      found = std::filesystem::path(value);
    } else {
      // A relative value leaves the folder found on an earlier line in force.
      continue;
    }
    // "/srv/pictures/" and "/srv/pictures" are one folder.
    std::string text = found->string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    found = std::filesystem::path(text);
  }
  return found;
}

std::filesystem::path folder(std::string_view fileText, std::string_view name, const std::filesystem::path& home) {
  if (auto path = named(fileText, name, home)) return *path;
  return name == "DESKTOP" ? home / "Desktop" : home;
}

}  // namespace pictrove::UserDirectories
