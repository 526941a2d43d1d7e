/*
 * Works out which interface element is under the pointer, what to call it and which area to
 * capture for it. levels() reduces an ancestry, innermost node first, to the distinct steps a
 * person can move through; containerLevel() jumps outward among them, and target() turns a chosen
 * step into an element, a window or nothing. captureRect() then maps the element's frame onto one
 * display. mappedRole() brings AT-SPI role names into the AX vocabulary that the other functions
 * and the naming tables use.
 */
#include "Core/Capture/ElementPicking.h"

#include <algorithm>
#include <cmath>

#include "Core/Capture/CaptureGeometry.h"
#include "Core/Base/Unicode.h"

namespace pictrove::ElementPicking {

namespace {

constexpr std::string_view windowRole = "AXWindow";

// The finiteness tests matter because an infinite width or height would pass the minimum size
// comparison.
bool isUsableFrame(const Rect& f) {
  return std::isfinite(f.origin.x) && std::isfinite(f.origin.y) && std::isfinite(f.size.width) &&
         std::isfinite(f.size.height) && f.width() >= minimumSide && f.height() >= minimumSide;
}

// Differences below half a point count as equal; a difference of exactly 0.5 makes the frames
// distinct.
bool sameFrame(const Rect& a, const Rect& b) {
  return std::abs(a.minX() - b.minX()) < 0.5 && std::abs(a.minY() - b.minY()) < 0.5 &&
         std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

bool isContainer(std::string_view role) {
  return std::find(containerRoles.begin(), containerRoles.end(), role) != containerRoles.end();
}

struct Named {
  std::string_view key, name;
};

constexpr Named roleNames[] = {
    {"AXButton", "Button"},
    {"AXCheckBox", "Checkbox"},
    {"AXRadioButton", "Radio button"},
    {"AXPopUpButton", "Pop-up button"},
    {"AXMenuButton", "Menu button"},
    {"AXTextField", "Text field"},
    {"AXTextArea", "Text area"},
    {"AXStaticText", "Text"},
    {"AXImage", "Image"},
    {"AXGroup", "Group"},
    {"AXScrollArea", "Scroll area"},
    {"AXSplitGroup", "Split view"},
    {"AXToolbar", "Toolbar"},
    {"AXList", "List"},
    {"AXTable", "Table"},
    {"AXOutline", "Outline"},
    {"AXRow", "Row"},
    {"AXCell", "Cell"},
    {"AXTabGroup", "Tabs"},
    {"AXSheet", "Sheet"},
    {"AXWindow", "Window"},
    {"AXWebArea", "Web page"},
    {"AXLink", "Link"},
    {"AXSlider", "Slider"},
    {"AXComboBox", "Combo box"},
    {"AXSegmentedControl", "Segmented control"},
    {"AXDisclosureTriangle", "Disclosure triangle"},
    {"AXHeading", "Heading"},
    {"AXMenuBar", "Menu bar"},
};

constexpr Named subroleNames[] = {
    {"AXSearchField", "Search field"},
    {"AXSecureTextField", "Password field"},
    {"AXCloseButton", "Close button"},
    {"AXMinimizeButton", "Minimize button"},
    {"AXZoomButton", "Zoom button"},
    {"AXFullScreenButton", "Full screen button"},
    {"AXTabButton", "Tab"},
    {"AXSwitch", "Switch"},
    {"AXToggle", "Toggle"},
};

template <std::size_t N>
std::optional<std::string_view> lookUp(const Named (&table)[N], std::string_view key) {
  for (const auto& row : table)
    if (row.key == key) return row.name;
  return std::nullopt;
}

// "AXProgressIndicator" → "Progress indicator".
std::string wordsOfRole(std::string_view role) {
  // Each upper-case letter starts a new word, and the words.empty() test below opens the first one
  // even when the role starts with another character.
  if (role.starts_with("AX")) role.remove_prefix(2);
  std::vector<std::u32string> words;
  for (char32_t c : Unicode::toUtf32(role)) {
    if (words.empty() || Unicode::isUppercase(c)) words.emplace_back();
    words.back().push_back(c);
  }
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = Unicode::toUtf8(words[i]);
    if (i > 0) out += ' ' + Unicode::lowercased(word);
    else out += word;
  }
  return out;
}

}  // namespace

std::vector<AccessibilityNode> levels(const std::vector<AccessibilityNode>& ancestry) {
  std::vector<AccessibilityNode> out;
  // The limit counts nodes examined, not levels kept, so nodes skipped for their frame use it up
  // too.
  std::size_t considered = std::min(ancestry.size(), maximumDepth);
  for (std::size_t i = 0; i < considered; ++i) {
    const AccessibilityNode& node = ancestry[i];
    // The application node is never a level, and nothing beyond it is looked at.
    if (node.role == "AXApplication") break;
    bool isWindow = node.role == windowRole;
    if (isUsableFrame(node.frame)) {
      // Only the last kept level is compared, which is enough to drop a wrapper that has the same
      // frame as its child and would make a step with no visible change.
      if (!out.empty() && sameFrame(node.frame, out.back().frame)) {
        // The inner element stays, except that the window takes its place.
        if (isWindow) out.back() = node;
      } else {
        out.push_back(node);
      }
    }
    // Stops at the window even if its frame was unusable, so no ancestor outside the window
    // becomes a level.
    if (isWindow) break;
  }
  return out;
}

// Finds the next larger container outward from the level `above`, or the outermost level if there
// is none. From a level of area 600, a container of 500 is passed over and one of 9,000 behind it
// is chosen. An empty list gives 0, which is then not a valid index.
std::size_t containerLevel(const std::vector<AccessibilityNode>& levels, std::size_t above) {
  if (levels.empty()) return 0;
  // An index past the end starts at the outermost level, which is then also the result.
  std::size_t start = std::min(above, levels.size() - 1);
  double startArea = levels[start].frame.area();
  for (std::size_t i = start + 1; i < levels.size(); ++i)
    if (isContainer(levels[i].role) && levels[i].frame.area() > startArea) return i;
  return levels.size() - 1;
}

ElementTarget target(const std::vector<AccessibilityNode>& levels, std::size_t level, Point pointer,
                     const std::optional<WindowCandidate>& window, bool accessibilityAllowed) {
  // The window under the pointer, if any, is the answer whenever no element can be used.
  ElementTarget fallback = window ? ElementTarget::ofWindow(*window) : ElementTarget::nothing();
  if (!accessibilityAllowed || levels.empty()) return fallback;
  // The level may come from a longer ancestry, so it is limited to the outermost one.
  const AccessibilityNode& chosen = levels[std::min(level, levels.size() - 1)];
  // The window level becomes a window target rather than an element with the window's frame.
  if (chosen.role == windowRole && window) return ElementTarget::ofWindow(*window);
  // Clipping to the window keeps parts of an element that extend beyond it, such as scrolled
  // content, out of the target.
  Rect candidate = window ? chosen.frame.intersection(window->frame) : chosen.frame.standardized();
  // Size is tested again because clipping can leave a sliver or nothing. The frame is grown by one
  // point so that a pointer right on the border still counts as inside.
  if (isUsableFrame(candidate) && candidate.insetBy(-1, -1).contains(pointer))
    return ElementTarget::element(candidate, chosen);
  return fallback;
}

// Picks the one display that shows most of the element and returns the padded frame in that
// display's local points. The element frame is in Quartz coordinates, while display frames are
// global.
std::optional<DisplayArea> captureRect(const Rect& elementFrame, double padding,
                                       const std::vector<DisplayInfo>& displays, double primaryHeight) {
  const DisplayInfo* best = nullptr;
  double bestOverlap = 0;
  for (const auto& d : displays) {
    // The display frame is flipped to Quartz so that both rectangles share one space before they
    // are intersected.
    double overlap = CaptureGeometry::flip(d.frame, primaryHeight).intersection(elementFrame).area();
    // Only a strictly larger overlap replaces the choice, so on a tie the earlier display wins.
    if (best == nullptr || overlap > bestOverlap) {
      best = &d;
      bestOverlap = overlap;
    }
  }
  // The first display is taken even with no overlap, so an element that lies on no display is
  // caught here.
  if (best == nullptr || !(bestOverlap > 0)) return std::nullopt;
  Rect grown = padding > 0 ? elementFrame.insetBy(-padding, -padding) : elementFrame.standardized();
  // Padding is cut at the display's edge. On a display at the Quartz origin, a 100 by 40 element
  // at (2, 10) with padding 8 spans x -6 to 110 and y 2 to 58, and ends up 110 by 56 at (0, 2).
  Rect rect = CaptureGeometry::local(grown, *best, primaryHeight).intersection(best->localBounds());
  if (rect.width() < minimumSide || rect.height() < minimumSide) return std::nullopt;
  return DisplayArea{*best, rect};
}

// The subrole is tried first because it is more specific: a text field with the subrole
// AXSecureTextField is a "Password field". An unknown subrole falls back to the role, and an
// unknown role to its own words.
std::string roleName(std::string_view role, const std::optional<std::string>& subrole) {
  if (subrole)
    if (auto name = lookUp(subroleNames, *subrole)) return std::string(*name);
  if (auto name = lookUp(roleNames, role)) return std::string(*name);
  std::string words = wordsOfRole(role);
  // No words remain when the role is empty or just "AX", which mappedRole() returns for an empty
  // name.
  return words.empty() ? "Element" : words;
}

std::string title(const AccessibilityNode& node) {
  std::string kind = roleName(node.role, node.subrole);
  std::string name = node.name ? Unicode::trimmed(*node.name) : std::string();
  if (name.empty()) return kind;
  // A name of 40 characters stays whole; one of 41 becomes 39 characters and the ellipsis, so the
  // shown name never exceeds 40.
  if (Unicode::graphemeCount(name) > 40) name = Unicode::prefixGraphemes(name, 39) + "\u2026";
  return kind + " \u201C" + name + "\u201D";
}

namespace {

// An empty subrole means that the mapped role has none.
struct AtspiRow {
  std::string_view atspi, role, subrole;
};

// AT-SPI role names onto the roles the rules above know. Roles whose own words
// already read well ("progress bar") need no row.
constexpr AtspiRow atspiRoles[] = {
    {"application", "AXApplication", {}},
    {"frame", "AXWindow", {}},
    {"window", "AXWindow", {}},
    {"dialog", "AXWindow", {}},
    {"alert", "AXWindow", {}},
    {"file chooser", "AXWindow", {}},
    {"push button", "AXButton", {}},
    {"button", "AXButton", {}},
    {"push button menu", "AXMenuButton", {}},
    {"toggle button", "AXCheckBox", "AXToggle"},
    {"switch", "AXCheckBox", "AXSwitch"},
    {"check box", "AXCheckBox", {}},
    {"radio button", "AXRadioButton", {}},
    {"combo box", "AXComboBox", {}},
    {"text", "AXTextField", {}},
    {"entry", "AXTextField", {}},
    {"password text", "AXTextField", "AXSecureTextField"},
    {"terminal", "AXTextArea", {}},
    {"document text", "AXTextArea", {}},
    {"label", "AXStaticText", {}},
    {"static", "AXStaticText", {}},
    {"caption", "AXStaticText", {}},
    {"image", "AXImage", {}},
    {"icon", "AXImage", {}},
    {"panel", "AXGroup", {}},
    {"filler", "AXGroup", {}},
    {"section", "AXGroup", {}},
    {"grouping", "AXGroup", {}},
    {"form", "AXGroup", {}},
    {"landmark", "AXGroup", {}},
    {"scroll pane", "AXScrollArea", {}},
    {"split pane", "AXSplitGroup", {}},
    {"tool bar", "AXToolbar", {}},
    {"list", "AXList", {}},
    {"list box", "AXList", {}},
    {"table", "AXTable", {}},
    {"tree", "AXOutline", {}},
    {"tree table", "AXOutline", {}},
    {"table row", "AXRow", {}},
    {"tree item", "AXRow", {}},
    {"table cell", "AXCell", {}},
    {"page tab list", "AXTabGroup", {}},
    {"page tab", "AXRadioButton", "AXTabButton"},
    {"document web", "AXWebArea", {}},
    {"document frame", "AXWebArea", {}},
    {"html container", "AXWebArea", {}},
    {"link", "AXLink", {}},
    {"slider", "AXSlider", {}},
    {"heading", "AXHeading", {}},
    {"menu bar", "AXMenuBar", {}},
};

}  // namespace

// Looks the normalised name up in the table and otherwise builds a role from its words, so
// "progress bar" becomes "AXProgressBar", which roleName() reads back as "Progress bar".
MappedRole mappedRole(std::string_view atspiRole) {
  // Names come as "push button"; enum nicks as "push-button" or "PUSH_BUTTON".
  std::string key = Unicode::lowercased(Unicode::trimmed(atspiRole));
  // Table keys use spaces, so "PUSH_BUTTON", already lowered to "push_button", matches "push
  // button" only after this.
  std::replace(key.begin(), key.end(), '-', ' ');
  std::replace(key.begin(), key.end(), '_', ' ');
  for (const auto& row : atspiRoles)
    if (row.atspi == key) {
      MappedRole out{std::string(row.role), std::nullopt};
      if (!row.subrole.empty()) out.subrole = std::string(row.subrole);
      return out;
    }
  std::string role = "AX";
  bool startOfWord = true;
  for (char c : key) {
    if (c == ' ') {
      startOfWord = true;
      continue;
    }
    // Only the letters a to z are raised; other bytes are copied unchanged, which keeps multi-byte
    // UTF-8 characters intact.
    role += startOfWord && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    startOfWord = false;
  }
  return {role, std::nullopt};
}

}  // namespace pictrove::ElementPicking
