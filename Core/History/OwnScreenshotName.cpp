#include "Core/History/OwnScreenshotName.h"

#include <array>
#include <regex>
#include <string>
#include <utility>

namespace pictrove::OwnScreenshotName {

namespace {

// What each token can expand to, as a regular expression; `date` and `time`
// say what of a moment it holds.
struct Token {
  std::string_view name;
  std::string_view expression;
  bool date = false;
  bool time = false;
};

constexpr std::array<Token, 13> tokens{{
    {"{kind}", ".+"},  // the kind's word, or a smart name in its place
    {"{date}", "[0-9]{4}-[0-9]{2}-[0-9]{2}", true, false},
    {"{time}", "[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}", false, true},
    {"{mode}", ".*"},
    {"{app}", ".*"},
    {"{name}", ".+"},
    {"{yyyy}", "[0-9]{4}", true, false},
    {"{yy}", "[0-9]{2}", true, false},
    {"{MM}", "[0-9]{2}"},
    {"{dd}", "[0-9]{2}"},
    {"{HH}", "[0-9]{2}", false, true},
    {"{mm}", "[0-9]{2}", false, true},
    {"{ss}", "[0-9]{2}"},
}};

void addLiteral(std::string& out, char c) {
  // Written names have "-" for these, and one space for many.
  if (c == ':' || c == '/') c = '-';
  if (c == ' ' && out.ends_with(' ')) return;
  if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
  out += c;
}

}  // namespace

bool matches(std::string_view pattern, std::string_view fileName, std::string_view extension) {
  std::string expression;
  bool date = false, time = false;
  while (!pattern.empty()) {
    bool replaced = false;
    for (const Token& token : tokens) {
      if (!pattern.starts_with(token.name)) continue;
      expression += "(?:";
      expression += token.expression;
      expression += ")";
      date |= token.date;
      time |= token.time;
      pattern.remove_prefix(token.name.size());
      replaced = true;
      break;
    }
    if (replaced) continue;
    addLiteral(expression, pattern.front());
    pattern.remove_prefix(1);
  }
  // Written names never begin with a dot: one that does is a write under way, or not ours.
  if (!date || !time || extension.empty() || fileName.starts_with('.')) return false;
  expression += "(?: [0-9]+)?\\.";
  for (char c : extension) addLiteral(expression, c);
  try {
    return std::regex_match(fileName.begin(), fileName.end(), std::regex(expression));
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace pictrove::OwnScreenshotName
