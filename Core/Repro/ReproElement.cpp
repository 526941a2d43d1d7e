/*
 * Picks the role, subrole and title for a clicked element by climbing from the deepest node until
 * a label turns up.
 */
#include "Core/Repro/ReproElement.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pictrove {

namespace {

constexpr std::array<std::string_view, 4> mute{"AXStaticText", "AXImage", "AXGroup", "AXUnknown"};
constexpr std::size_t ancestorsVisited = 3;

// A label with something besides blanks in it, kept as it stands.
std::optional<std::string> label(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  bool blank = std::all_of(text->begin(), text->end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  });
  if (blank) return std::nullopt;
  return text;
}

std::optional<std::string> present(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

ReproElement ReproElement::labelled(const std::vector<AccessibilityNode>& chain) {
  if (chain.empty()) return {};
  // Index 0 is the element itself, so "<=" allows it and three ancestors.
  for (std::size_t i = 0; i < chain.size() && i <= ancestorsVisited; ++i) {
    const AccessibilityNode& node = chain[i];
    // Role and title come from the same node: unlabelled AXStaticText inside an AXButton named
    // "Save" is reported as the button.
    if (auto title = label(node.name)) return {present(node.role), node.subrole, title};
    // An unlabelled node that isn't mute ends the climb, so a control never takes its container's
    // label.
    if (std::find(mute.begin(), mute.end(), node.role) == mute.end()) break;
  }
  return {present(chain.front().role), chain.front().subrole, std::nullopt};
}

}  // namespace pictrove
