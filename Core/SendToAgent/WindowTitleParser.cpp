/*
 * Works out which project a window shows from its application's identifier and its title. hint()
 * looks the identifier up in families() and hands the trimmed title to that family's reader. The
 * readers cut the title with parts(), choose one part and pass it through folderName(), which
 * rejects text that can't name a project folder; only terminal titles can also give a path.
 * Whatever can't be read with confidence ends as nullopt, and the only shared state is constant
 * tables.
 */
#include "Core/SendToAgent/WindowTitleParser.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Core/Base/Unicode.h"
#include "Core/Base/Whitespace.h"

namespace pictrove::WindowTitleParser {

namespace {

// Kept in lower case, because folderName() lowercases a name before looking here.
constexpr std::array<std::string_view, 5> placeholderNames{"welcome", "untitled", "untitled (workspace)", "settings",
                                                           "extensions"};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Pieces without the separator pass through whole, and neighbouring separators leave empty pieces.
// The separator must not be empty, or the search would never advance.
std::vector<std::string> splitAt(const std::vector<std::string>& pieces, std::string_view separator) {
  std::vector<std::string> out;
  for (const std::string& piece : pieces) {
    std::size_t start = 0;
    for (std::size_t at = piece.find(separator); at != std::string::npos; at = piece.find(separator, start)) {
      out.push_back(piece.substr(start, at - start));
      start = at + separator.size();
    }
    out.push_back(piece.substr(start));
  }
  return out;
}

// The title split at spaced em dashes, en dashes and hyphens, each part trimmed.
std::vector<std::string> parts(std::string_view title) {
  std::vector<std::string> pieces{std::string(title)};
  // Each pass splits the pieces of the one before. The spaces in the separators keep a name such
  // as "my-app" in one part.
  for (std::string_view separator : {" \u2014 ", " \u2013 ", " - "}) pieces = splitAt(pieces, separator);
  std::vector<std::string> out;
  for (const std::string& piece : pieces) {
    std::string part = Whitespace::trimmedSpaces(piece);
    // With empty parts dropped, callers need to check only that the list has an element, not that
    // the element has text.
    if (!part.empty()) out.push_back(std::move(part));
  }
  return out;
}

std::optional<ProjectHint> asName(std::optional<std::string> name) {
  if (!name) return std::nullopt;
  return ProjectHint::name(std::move(*name));
}

std::optional<ProjectHint> vsCode(std::string_view title) {
  // A folder in a remote window isn't at a local path, so no hint is given. The markers are left
  // unclosed to match any host, as in "[SSH: host]".
  for (std::string_view remote : {"[SSH:", "[WSL", "[Dev Container", "[Codespaces"})
    if (contains(title, remote)) return std::nullopt;
  std::vector<std::string> p = parts(title);
  const auto& editors = editorNames();
  // An editor name may itself contain " - ", which parts() has split, so the last two parts are
  // tried together first. Otherwise "app - Visual Studio Code - Insiders" would give "Insiders"
  // instead of "app".
  if (p.size() >= 2 && editors.contains(Unicode::lowercased(p[p.size() - 2] + " - " + p.back()))) {
    p.resize(p.size() - 2);
  } else if (!p.empty() && editors.contains(Unicode::lowercased(p.back()))) {
    p.pop_back();
  }
  if (p.empty()) return std::nullopt;
  std::string last = p.back();
  constexpr std::string_view workspace = " (Workspace)";
  // "app (Workspace)" becomes "app", while "Untitled (Workspace)" becomes "Untitled", which
  // folderName() then rejects.
  if (endsWith(last, workspace)) last.resize(last.size() - workspace.size());
  return asName(folderName(last));
}

// The project comes first here: "App.xcodeproj — main.swift" gives "App".
std::optional<ProjectHint> xcode(std::string_view title) {
  std::vector<std::string> p = parts(title);
  if (p.empty()) return std::nullopt;
  std::string first = p.front();
  for (std::string_view ending : {".xcodeproj", ".xcworkspace", ".swiftpm"})
    if (endsWith(first, ending)) first.resize(first.size() - ending.size());
  return asName(folderName(first));
}

// "~name" doesn't count as a path; only a bare "~" or a leading "~/" or "/" does.
bool isPathText(std::string_view text) { return text == "~" || startsWith(text, "~/") || startsWith(text, "/"); }

// "80×24", "120x40": a terminal's size in its title.
bool isWindowSize(std::string_view part) {
  // Starts with one piece so that back() is valid before any separator. Decoding first lets "×",
  // several bytes in UTF-8, be compared as one character.
  std::vector<std::u32string> pieces(1);
  for (char32_t c : Unicode::toUtf32(part)) {
    if (c == U'\u00D7' || c == U'x') pieces.emplace_back();
    else pieces.back() += c;
  }
  // Without empty pieces, "linux" leaves only "linu" and fails the count of two.
  std::erase_if(pieces, [](const std::u32string& piece) { return piece.empty(); });
  return pieces.size() == 2 && std::all_of(pieces.begin(), pieces.end(), [](const std::u32string& piece) {
           return std::all_of(piece.begin(), piece.end(), Unicode::isNumber);
         });
}

// Login shells show up as "-zsh"; this makes them match the entries of shells(). Text of dashes
// alone becomes empty.
std::string withoutDashes(std::string text) {
  const std::size_t first = text.find_first_not_of('-');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of('-');
  return text.substr(first, last - first + 1);
}

std::optional<ProjectHint> terminal(std::string_view title) {
  std::vector<std::string> p = parts(title);
  for (std::string& part : p) {
    // Drops a closing note, so "~/src (zsh)" becomes "~/src". A part that is wholly in brackets
    // stays, as cutting it would leave nothing.
    const std::size_t open = part.rfind('(');
    if (endsWith(part, ")") && open != std::string::npos && open != 0)
      part = Whitespace::trimmedSpaces(std::string_view(part).substr(0, open));
  }
  // Paths are sought in all parts before any name is considered, since a path says more than a
  // name wherever it stands.
  for (const std::string& part : p) {
    std::string candidate = part;
    const std::size_t colon = part.find(':');
    // "me@host: ~/src" gives "~/src". The "@" must come before the colon, so other text with a
    // colon stays whole.
    if (colon != std::string::npos && contains(std::string_view(part).substr(0, colon), "@"))
      candidate = Whitespace::trimmedSpaces(std::string_view(part).substr(colon + 1));
    if (isPathText(candidate)) return ProjectHint::path(candidate);
  }
  // The first part that isn't a shell, a size or a user at a host decides, even if folderName()
  // rejects it: "app — -zsh — 80×24" gives "app".
  for (const std::string& part : p) {
    if (shells().contains(withoutDashes(Unicode::lowercased(part))) || isWindowSize(part) || contains(part, "@"))
      continue;
    return asName(folderName(part));
  }
  return std::nullopt;
}

}  // namespace

// Lookup is exact and case-sensitive, hence entries such as both "Code" and "code".
const std::unordered_map<std::string, Family>& families() {
  static const std::unordered_map<std::string, Family> table{
      {"com.microsoft.VSCode", Family::vsCode},
      {"com.microsoft.VSCodeInsiders", Family::vsCode},
      {"com.todesktop.230313mzl4w4u92", Family::vsCode},
      {"com.exafunction.windsurf", Family::vsCode},
      {"dev.zed.Zed", Family::projectFirst},
      {"dev.zed.Zed-Preview", Family::projectFirst},
      {"com.apple.dt.Xcode", Family::xcode},
      {"com.apple.Terminal", Family::terminal},
      {"com.googlecode.iterm2", Family::terminal},
      {"com.mitchellh.ghostty", Family::terminal},
      {"dev.warp.Warp-Stable", Family::terminal},
      // Linux: window class, then desktop-file id. Zed and Ghostty use the
      // identifiers above there too; Xcode and iTerm have no Linux build, and
      // the desktop's own terminals stand in for Terminal.
      {"Code", Family::vsCode},
      {"code", Family::vsCode},
      {"Code - Insiders", Family::vsCode},
      {"code-insiders", Family::vsCode},
      {"Cursor", Family::vsCode},
      {"cursor", Family::vsCode},
      {"Windsurf", Family::vsCode},
      {"windsurf", Family::vsCode},
      {"Gnome-terminal", Family::terminal},
      {"org.gnome.Terminal", Family::terminal},
      {"konsole", Family::terminal},
      {"org.kde.konsole", Family::terminal},
      {"XTerm", Family::terminal},
      {"xterm", Family::terminal},
      {"dev.warp.Warp", Family::terminal},
  };
  return table;
}

// Entries must be lower case. They serve twice: vsCode() strips them from the end of a title, and
// folderName() refuses them as folders.
const std::unordered_set<std::string>& editorNames() {
  static const std::unordered_set<std::string> names{
      "visual studio code", "visual studio code - insiders", "code", "code - insiders", "cursor", "windsurf", "zed",
      "xcode"};
  return names;
}

// Entries must be lower case without outer dashes, the form terminal() looks up.
const std::unordered_set<std::string>& shells() {
  static const std::unordered_set<std::string> names{"zsh",   "bash", "fish", "sh",     "tmux",
                                                     "login", "nu",   "claude", "codex", "node"};
  return names;
}

std::optional<std::string> folderName(std::string_view text) {
  std::string name = Whitespace::trimmedSpaces(text);
  while (startsWith(name, "\u25CF") || startsWith(name, "*")) {
    // Marks are removed until none is left, so "● * app" gives "app". The dot takes three bytes in
    // UTF-8, the asterisk one.
    name = Whitespace::trimmedSpaces(std::string_view(name).substr(startsWith(name, "*") ? 1 : 3));
  }
  // The result must be a single path component, so a slash, "." and ".." are refused.
  if (name.empty() || contains(name, "/") || name == "." || name == "..") return std::nullopt;
  const std::string lower = Unicode::lowercased(name);
  if (editorNames().contains(lower) ||
      std::find(placeholderNames.begin(), placeholderNames.end(), lower) != placeholderNames.end())
    return std::nullopt;
  return name;
}

std::optional<ProjectHint> hint(const std::optional<std::string>& bundleIdentifier,
                                const std::optional<std::string>& windowTitle) {
  if (!bundleIdentifier || !windowTitle) return std::nullopt;
  auto family = families().find(*bundleIdentifier);
  // A title from an unlisted application is never interpreted, as its layout is unknown.
  if (family == families().end()) return std::nullopt;
  const std::string title = Unicode::trimmed(*windowTitle);
  if (title.empty()) return std::nullopt;
  switch (family->second) {
    case Family::vsCode: return vsCode(title);
    case Family::projectFirst: {
      std::vector<std::string> p = parts(title);
      if (p.empty()) return std::nullopt;
      return asName(folderName(p.front()));
    }
    case Family::xcode: return xcode(title);
    case Family::terminal: return terminal(title);
  }
  // Each case above returns, so only a family without a case gets here.
  return std::nullopt;
}

}  // namespace pictrove::WindowTitleParser
