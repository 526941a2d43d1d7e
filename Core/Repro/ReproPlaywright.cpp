/*
 * Writes a TypeScript file that replays the recorded steps as a route's interactions. skeleton()
 * lays out the header and the route, and interactionLines() turns each step into entries or, when
 * the step can't be replayed, into a comment that says why. Recorded text goes through
 * commentText() in comments and string() in literals, so that it can't break the script's syntax.
 */
#include "Core/Repro/ReproPlaywright.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "Core/SendToAgent/BrowserAddress.h"
#include "Core/Repro/ReproReport.h"
#include "Core/Repro/ReproTicket.h"
#include "Core/Repro/ReproTime.h"
#include "Core/Base/Unicode.h"

namespace pictrove::ReproPlaywright {

namespace {

// Line terminators of the script language (LF, CR, LS, PS) and every other
// control or format character, bidirectional overrides included.
bool isUnsafe(char32_t c) { return Unicode::isControl(c); }

std::string commentText(std::string_view text) {
  std::u32string chars = Unicode::toUtf32(text);
  std::replace_if(chars.begin(), chars.end(), isUnsafe, U' ');
  std::string flat = Unicode::toUtf8(chars);
  std::string out;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    if (flat.compare(i, 2, "*/") == 0) {
      out += "* /";
      // Skips the slash, which has been written with the star.
      ++i;
    } else {
      out += flat[i];
    }
  }
  return out;
}

std::string unicodeEscape(char32_t c) {
  char buffer[16];
  if (c <= 0xFFFF) {
    std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
  } else {
    // A surrogate pair reads under every language target.
    char32_t v = c - 0x10000;
    std::snprintf(buffer, sizeof buffer, "\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                  static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
  }
  return buffer;
}

// Expects the names that ReproEvent::modifierNames produces. An empty result means unknown, and
// key() leaves that modifier out.
std::string_view modifierName(std::string_view name) {
  if (name == "control") return "Control";
  if (name == "option") return "Alt";
  if (name == "shift") return "Shift";
  if (name == "command") return "Meta";
  return {};
}

// An empty result means the name has no special spelling and key() must handle it.
std::string_view keyNameFor(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"return", "Enter"},   {"tab", "Tab"},          {"escape", "Escape"}, {"delete", "Backspace"},
      {"space", "Space"},    {"left", "ArrowLeft"},   {"right", "ArrowRight"}, {"up", "ArrowUp"},
      {"down", "ArrowDown"},
  };
  for (const auto& [from, to] : table)
    if (from == name) return to;
  return {};
}

bool isFunctionKey(std::string_view name) {
  // At least two characters are needed, so the plain letter "f" isn't taken for a function key.
  return name.size() >= 2 && name[0] == 'f' &&
         std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Adds quotes without escaping, so it suits only fixed words such as the results of role().
// Recorded text needs string().
std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The result has at least one line for each step, so every number appears in the script even when
// the step has to be added by hand.
std::vector<std::string> interactionLines(const ReproStep& step, int number) {
  const std::string label =
      std::to_string(number) + ". " + commentText(step.text()) + " (" + ReproTime::text(step.time) + ")";
  auto comment = [&](const char* why) { return std::vector<std::string>{"    // " + label + why}; };
  // Tested before the action, so a step outside the browser gets this reason whatever its kind.
  if (!isBrowser(step.bundleID)) return comment(": not in a browser, so it isn't part of the page.");

  std::string entry;
  switch (step.action) {
    case ReproStep::Action::doubleClick:
    case ReproStep::Action::rightClick:
      return comment(": vistrel has no double-click or right-click step yet, so add it by hand.");
    case ReproStep::Action::click: {
      auto r = role(step);
      // Both parts are needed because the entry finds its target by role and name.
      if (!r || !step.title)
        return comment(": no button, link, tab or menu item name was recorded, so add this step by hand.");
      entry = "{ type: " + quote("clickRole") + ", role: " + quote(*r) + ", name: " + string(*step.title) + " },";
      break;
    }
    case ReproStep::Action::key: {
      auto k = key(step);
      if (!k) return comment(": add this shortcut by hand.");
      entry = "{ type: " + quote("press") + ", key: " + string(*k) + " },";
      break;
    }
  }
  // The first entry carries the label and each further repeat is a bare copy: repeats of 3 gives
  // three entries, while 1 or less gives one.
  std::vector<std::string> lines{"    " + entry + " // " + label};
  for (int i = 1; i < step.repeats; ++i) lines.push_back("    " + entry);
  return lines;
}

}  // namespace

bool isBrowser(const std::optional<std::string>& bundleID) { return BrowserAddress::isBrowser(bundleID); }

std::optional<std::string> role(const ReproStep& step) {
  // Looked at before the role, so a tab button counts as a tab whatever role it reports, even
  // none.
  if (step.subrole == "AXTabButton") return "tab";
  if (!step.role) return std::nullopt;
  const std::string& r = *step.role;
  if (r == "AXTab") return "tab";
  if (r == "AXButton" || r == "AXPopUpButton" || r == "AXMenuButton") return "button";
  if (r == "AXLink") return "link";
  if (r == "AXMenuItem") return "menuitem";
  if (r == "AXComboBox") return "combobox";
  return std::nullopt;
}

// Builds a key combination with the modifiers in the step's order: "command" and "shift" with "S"
// give "Meta+Shift+s". The name is lowercased first because the lookups compare lowercase names;
// "f5" is raised to "F5" again.
std::optional<std::string> key(const ReproStep& step) {
  if (!step.keyName) return std::nullopt;
  const std::string name = Unicode::lowercased(*step.keyName);
  if (name.empty()) return std::nullopt;
  std::string keyText;
  if (auto mapped = keyNameFor(name); !mapped.empty())
    keyText = mapped;
  else if (isFunctionKey(name))
    keyText = Unicode::uppercased(name);
  else
    keyText = name;
  std::string out;
  for (const std::string& m : step.modifiers)
    if (auto n = modifierName(m); !n.empty()) out += std::string(n) + "+";
  return out + keyText;
}

std::string fileName(const ReproDocument& document) {
  // Uses the same slug as the route's name in skeleton(), so the file and the route match.
  return "repro-" + ReproTicket::slug(document.heading()) + ".ts";
}

std::string string(std::string_view text) {
  std::string out = "\"";
  // Goes by code point and not by byte, so that a character outside ASCII is tested and escaped as
  // a whole.
  for (char32_t c : Unicode::toUtf32(text)) {
    switch (c) {
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default: out += isUnsafe(c) ? unicodeEscape(c) : Unicode::toUtf8(c);
    }
  }
  return out + "\"";
}

std::string skeleton(const ReproDocument& document, Date created) {
  const std::string heading = document.heading();
  const std::string slug = ReproTicket::slug(heading);
  std::vector<std::string> lines{
      "// Repro: " + commentText(heading),
      "// Written by Pictrove from " + commentText(document.recordingName) + " on " +
          document.formatted(created, "yyyy-MM-dd") + ". Check every step before you use it.",
      "// Save it next to your app's capture script (for example apps/<app>/scripts/" + fileName(document) +
          "), add reproRoute to",
      "// the routes it captures, then run: npm run screenshots --prefix apps/vistrel -- --project <id> --issue <id> "
      "--phase before",
      "// Typing isn't recorded: add fillSelector steps where text was entered.",
      "import type { CaptureRoute } from " + quote("../../vistrel/src") + ";",
      "",
      "export const reproRoute: CaptureRoute = {",
      "  path: " + quote("/") + ", // TODO: the page the steps start on",
      "  name: " + string("repro-" + slug) + ",",
      "  label: " + string(heading) + ",",
      "  interactions: [",
  };
  const auto& steps = document.steps.steps;
  // The comment stands inside the interactions array, which stays valid when empty.
  if (steps.empty()) lines.emplace_back("    // No clicks or shortcuts were recorded.");
  // Numbers start at 1 and follow the order of the document's steps.
  for (std::size_t i = 0; i < steps.size(); ++i)
    for (std::string& l : interactionLines(steps[i], static_cast<int>(i + 1))) lines.push_back(std::move(l));
  for (const char* l : {"  ],", "};", ""}) lines.emplace_back(l);
  return ReproReport::joined(lines);
}

}  // namespace pictrove::ReproPlaywright
