/*
 * Makes text fit for Markdown, either by escaping its special characters or by wrapping it as
 * inline code.
 */
#include "Core/Repro/ReproMarkdown.h"

#include <algorithm>

namespace pictrove::ReproMarkdown {

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (std::string_view("\\`*_[]<>|").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string code(std::string_view text) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    // Any other character ends a run: "a``b" has a longest run of 2 and gets a fence of 3.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // The space keeps a backtick at either end from merging with the fence.
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  const std::string space = pad ? " " : "";
  return fence + space + std::string(text) + space + fence;
}

}  // namespace pictrove::ReproMarkdown
