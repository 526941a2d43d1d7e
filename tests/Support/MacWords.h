#pragma once
// The words that name a Mac where a Linux desktop has its own thing: places,
// programs, keys, settings and the point as a unit. Texts a person or an agent
// reads must not hold them; what a text may still name (another tool it
// imports from, a colour format's code name) goes in the caller's allow-list.
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::MacWords {

inline const std::vector<std::regex>& patterns() {
  using std::regex;
  constexpr auto icase = regex::ECMAScript | regex::icase;
  static const std::vector<regex> list{
      regex(R"(\bmacs?\b)", icase),
      regex(R"(\bmacOS\b)", icase),
      regex(R"(\biCloud\b)", icase),
      regex(R"(\bFinder\b)"),  // a "finder" of sensitive info is no place
      regex(R"(\bmenu ?bar\b)", icase),
      regex(R"(\bnotch\b)", icase),
      regex(R"(\bSystem (Settings|Preferences)\b)", icase),
      regex(R"(\bDock\b)"),
      regex(R"(\b(\d+|in|of) points?\b)", icase),
      regex(R"(\bPoints\b)"),
      regex(R"(\bpt\b)"),
      regex(R"(\bZero KB\b)", icase),
      regex(R"(\bControl Cent(er|re)\b)", icase),
      regex(R"(\bServices menu\b)", icase),
      regex(R"(\bKeychain\b)", icase),
      regex(R"(\bSpotlight\b)", icase),
      regex(R"(\bMission Control\b)", icase),
      regex(R"(\bApp Expos)", icase),
      regex(R"(\bSpaces\b)"),
      regex(R"(\bLaunchpad\b)", icase),
      regex(R"(\bTouch Bar\b)", icase),
      regex(R"(\bCharacter Viewer\b)", icase),
      regex(R"(\bScreen Time\b)", icase),
      regex(R"(\bAirDrop\b)", icase),
      regex(R"(\bTime Machine\b)", icase),
      regex(R"(\bApp Store\b)", icase),
      regex(R"(\bSafari\b)", icase),
      regex(R"(\bQuickTime\b)", icase),
      regex(R"(\bTextEdit\b)", icase),
      regex(R"(\biTerm)", icase),
      regex(R"(\bPrivacy & Security\b)", icase),
      regex(R"(\bScreen Recording\b)"),
      regex(R"(\bopen -a\b)"),
      regex(R"(\bCmd\b)", icase),
      regex(R"(\b(Command|Option)( key|\+))"),
      regex("\u2318|\u2325|\u2303"),  // the command, option and control key glyphs
  };
  return list;
}

// The Mac words in `text`, in the order of the patterns; none for a text
// the allow-list holds whole.
inline std::vector<std::string> found(std::string_view text, const std::vector<std::string_view>& allowed = {}) {
  std::vector<std::string> out;
  for (std::string_view whole : allowed)
    if (text == whole) return out;
  const std::string copy(text);
  for (const std::regex& pattern : patterns()) {
    std::smatch match;
    if (std::regex_search(copy, match, pattern)) out.push_back(match.str());
  }
  return out;
}

}  // namespace pictrove::MacWords
