#pragma once
// Element capture: which accessibility ancestors are selectable levels, what
// is highlighted, and how an element's frame becomes a capture rectangle.
// Frames and the pointer are in Quartz points.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Capture/AccessibilityNode.h"
#include "Core/Capture/DisplayArea.h"
#include "Core/Capture/ElementTarget.h"

namespace pictrove::ElementPicking {

inline constexpr double minimumSide = 4;
inline constexpr std::size_t maximumDepth = 40;
inline constexpr std::array<std::string_view, 15> containerRoles{
    "AXGroup",   "AXScrollArea", "AXSplitGroup", "AXToolbar", "AXList",       "AXTable",   "AXOutline", "AXTabGroup",
    "AXSheet",   "AXDrawer",     "AXBrowser",    "AXWebArea", "AXLayoutArea", "AXPopover", "AXWindow"};

// The selectable levels of an ancestry, innermost first; never outside the window.
std::vector<AccessibilityNode> levels(const std::vector<AccessibilityNode>& ancestry);

// The index of the container around level `above`.
std::size_t containerLevel(const std::vector<AccessibilityNode>& levels, std::size_t above);

ElementTarget target(const std::vector<AccessibilityNode>& levels, std::size_t level, Point pointer,
                     const std::optional<WindowCandidate>& window, bool accessibilityAllowed);

// The display holding most of the element and the padded element on it, in
// display-local points; none when nothing usable is left.
std::optional<DisplayArea> captureRect(const Rect& elementFrame, double padding,
                                       const std::vector<DisplayInfo>& displays, double primaryHeight);

// The label of a level: Button “Save”.
std::string title(const AccessibilityNode& node);

// The readable name of an element kind.
std::string roleName(std::string_view role, const std::optional<std::string>& subrole);

// The role and subrole standing for an AT-SPI role name ("push button",
// "password text", ...). A role without its own row becomes "AX" followed by
// its words capitalised ("progress bar" → "AXProgressBar").
struct MappedRole {
  std::string role;
  std::optional<std::string> subrole;
  friend bool operator==(const MappedRole&, const MappedRole&) = default;
};
MappedRole mappedRole(std::string_view atspiRole);

}  // namespace pictrove::ElementPicking
