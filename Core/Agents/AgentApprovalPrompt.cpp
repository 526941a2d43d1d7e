/*
 * Builds the question a person answers before an agent's request runs. The constructor joins the
 * asker and the action's request into the title, then adds the detail lines in a fixed order. The
 * target, destination and caller pass through clean first, so that a line feed inside one of them
 * can't start a line of its own. The wording about hidden information and the offer to remember
 * both depend on the command's redact setting.
 */
#include "Core/Agents/AgentApprovalPrompt.h"

#include <set>

#include <unicode/uchar.h>

#include "Core/Agents/AgentApprovalPolicy.h"
#include "Core/Agents/AgentClientName.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Recordings come first because their note ignores redact. Shots, the same area and the last
// capture share the final wording.
std::string sensitiveNote(const AgentCommand& command) {
  const auto& action = command.action.value;
  const bool redact = command.redact;
  if (std::holds_alternative<AgentAction::Record>(action))
    return "Video only, no sound. Recordings can't hide sensitive info, so Pictrove asks every time.";
  if (std::holds_alternative<AgentAction::Search>(action))
    return redact ? "Sensitive text in the results is hidden."
                  : "Sensitive text in the results stays visible, because the agent asked for that.";
  if (std::holds_alternative<AgentAction::Edit>(action) || std::holds_alternative<AgentAction::Pair>(action))
    return redact ? "The new file hides sensitive info (emails, keys, card numbers, faces). The original isn't changed."
                  : "The new file keeps sensitive info visible, because the agent asked for that. The original "
                    "isn't changed.";
  return redact ? "Sensitive info (emails, keys, card numbers, faces) is hidden."
                : "Sensitive info stays visible, because the agent asked for that. Pictrove asks every time.";
}

// A button's words in title case: each word of lower-case letters begins
// with a capital, except the short joining words after the first; a word
// already holding a capital ("iTerm2") is a name and stays as written.
std::string titleCased(const std::string& text) {
  static const std::set<std::string, std::less<>> joining{"a",  "an", "and", "as", "at", "but", "by",
                                                          "for", "in", "of", "on", "or", "the", "to"};
  std::string out;
  std::size_t start = 0;
  bool first = true;
  // The bound includes text.size() so that text ending in a space gets one last empty word; start
  // then passes the end and the loop stops. Empty text takes one round and stays empty.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    // Commas and full stops are dropped for the lookup alone, so "and," still counts as a joining
    // word and keeps its comma in the output.
    std::string bare = word;
    while (!bare.empty() && (bare.back() == ',' || bare.back() == '.')) bare.pop_back();
    // "iTerm2" differs from its lower-case form "iterm2", which marks it as a name to leave alone.
    const bool lower = Unicode::lowercased(word) == word;
    if (!word.empty() && lower && (first || !joining.contains(bare))) {
      // Working by grapheme raises a letter together with its combining accent; the rest of the
      // word is cut by that grapheme's length in bytes.
      auto characters = Unicode::graphemes(word);
      word = Unicode::uppercased(characters.front()) + word.substr(characters.front().size());
    }
    // Leading spaces give empty words, which must not use up the first word's capital.
    if (!word.empty()) first = false;
    out += word;
    if (end < text.size()) out += ' ';
    start = end + 1;
  }
  return out;
}

// Who asks, as the title names it. Every command-line request carries the
// same client name, so the title names the program that ran the tool: its
// file's name, read as an agent's name where it is one ("claude" is
// Claude). The full path stays in the "Run by" line.
std::string asker(const std::string& client, const std::optional<std::string>& caller) {
  if (client != AgentClientName::commandLine)
    return "\u201C" + AgentClientName::displayName(client) + "\u201D";
  if (!caller) return "A program Pictrove couldn't verify";
  // Cuts off the suffix AgentCallerIdentity::name adds: "/usr/bin/python3 running a script"
  // becomes "/usr/bin/python3", and "python3" after the slash is handled. Without the suffix, find
  // returns npos and the whole text is kept.
  std::string program = caller->substr(0, caller->find(" running "));
  if (std::size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
  std::string name = AgentClientName::normalized(program, AgentChannel::mcp);
  // The generic name would tell the person nothing about who asks, so the file's own name is used
  // in its place.
  if (name == "mcp client") name = program;
  return "\u201C" + AgentClientName::displayName(AgentApprovalPrompt::clean(name, 40)) + "\u201D";
}

}  // namespace

AgentApprovalPrompt::AgentApprovalPrompt(const AgentCommand& command, const std::string& client,
                                         const std::optional<std::string>& caller, const AgentScope& scope,
                                         const std::string& target, const std::optional<std::string>& destination) {
  title = asker(client, caller) + " wants to " + command.action.request();
  details = command.action.targetLabel() + ": " + clean(target, 200);
  if (destination) details += "\nSaved to: " + clean(*destination, 200);
  // The line is written in both cases, so an unverified program is stated as such and not left
  // out.
  details += caller ? "\nRun by: " + clean(*caller, 200) : "\nRun by: a program Pictrove couldn't verify";
  details += "\n" + sensitiveNote(command);
  details += "\nAgents can't click, type or control apps.";
  offersAlways = caller.has_value() && AgentApprovalPolicy::canRemember(command);
  // Filled in even when offersAlways is false, so the flag alone tells whether to offer the
  // button.
  alwaysTitle = "Allow " + titleCased(scope.title()) + " Until Quit";
}

std::string AgentApprovalPrompt::clean(std::string_view text, std::size_t limit) {
  std::u32string characters = Unicode::toUtf32(text);
  for (char32_t& c : characters) {
    // Listed apart from the types below because U+2028 and U+2029 are separators in Unicode, not
    // control characters.
    bool newline = (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    auto type = u_charType(static_cast<UChar32>(c));
    if (newline || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_UNASSIGNED) c = U' ';
  }
  std::string line = Unicode::toUtf8(characters);
  // A limit of 0 would wrap around in limit - 1 below.
  if (limit < 1) limit = 1;
  if (Unicode::graphemeCount(line) <= limit) return line;
  // One place is kept for the ellipsis: with a limit of 5, "abcdefgh" becomes "abcd…".
  return Unicode::prefixGraphemes(line, limit - 1) + "\u2026";
}

}  // namespace pictrove
