/*
 * Checks the steps that turn the accessibility nodes under the pointer into something to capture.
 * levels reduces an ancestry, ordered from the innermost node outwards, to the selectable steps;
 * containerLevel jumps outwards among them; target picks the element or window to highlight; and
 * captureRect places the chosen frame on one display. The remaining tests cover the text shown for
 * a level and the mapping of AT-SPI roles onto the AX role names that the other steps work with.
 */
#include <gtest/gtest.h>

#include "Core/Capture/ElementPicking.h"

namespace pictrove {
namespace {

using namespace ElementPicking;

AccessibilityNode node(std::string role, Rect frame, std::optional<std::string> name = {}) {
  return {std::move(role), std::nullopt, std::move(name), frame};
}

// Reduces nodes to their roles so that one comparison checks both which levels survive and their
// order. Frames are lost here, so a test that cares about them has to look at the nodes
// themselves.
std::vector<std::string> roles(const std::vector<AccessibilityNode>& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.role);
  return out;
}

TEST(ElementPicking, BuildsLevelsInsideTheWindow) {
  const Rect button{100, 100, 80, 24};
  struct Case {
    const char* name;
    std::vector<AccessibilityNode> ancestry;
    std::vector<std::string> expected;
  };
  std::vector<AccessibilityNode> deep;
  // Each frame is a full point larger than the last, so none is dropped as a duplicate and only
  // the limit can shorten the list. The single AXList sits at index 39, the 40th node: it must be
  // the last one kept, which shows an error of one in either direction.
  for (int i = 0; i < 60; ++i) deep.push_back(node(i == 39 ? "AXList" : "AXGroup", {0, 0, 100.0 + i, 100.0 + i}));
  std::vector<std::string> first40(39, "AXGroup");
  first40.push_back("AXList");
  // Frames are the same when their values differ by less than half a point: 0.4 merges, 0.5
  // doesn't. A window ends the list even when it is too small to be kept itself, and an
  // application ends it without being added. The NaN frame has a normal size of 100 by 100, so a
  // check of the size alone would let it through.
  const Case cases[] = {
      {"a group of the same frame is dropped",
       {node("AXButton", button), node("AXGroup", {100.4, 99.6, 80.4, 24.4}), node("AXToolbar", {0, 90, 800, 40}),
        node("AXWindow", {0, 0, 800, 600}), node("AXApplication", {0, 0, 800, 600})},
       {"AXButton", "AXToolbar", "AXWindow"}},
      {"half a point apart is not the same frame",
       {node("AXButton", button), node("AXGroup", {100.5, 100, 80, 24})}, {"AXButton", "AXGroup"}},
      {"a window of the same frame takes the last level's place and ends the list",
       {node("AXButton", button), node("AXGroup", {0, 0, 800, 600}), node("AXWindow", {0.2, 0, 800, 600}),
        node("AXGroup", {0, 0, 2000, 2000})},
       {"AXButton", "AXWindow"}},
      {"an unusable window still ends the list",
       {node("AXButton", button), node("AXWindow", {0, 0, 800, 3}), node("AXGroup", {0, 0, 2000, 2000})},
       {"AXButton"}},
      {"separators, infinite and not-finite frames are skipped",
       {node("AXSplitter", {0, 50, 800, 3}), node("AXGroup", {0, 0, INFINITY, 100}),
        node("AXGroup", {NAN, 0, 100, 100}), node("AXGroup", {0, 0, 4, 4})},
       {"AXGroup"}},
      {"the application ends the walk at once", {node("AXApplication", {0, 0, 800, 600}), node("AXWindow", {0, 0, 800, 600})}, {}},
      {"only the first 40 nodes", deep, first40},
  };
  for (const auto& c : cases) EXPECT_EQ(roles(levels(c.ancestry)), c.expected) << c.name;
  auto kept = levels(cases[2].ancestry);
  // The roles alone can't show whose frame was kept. The x of 0.2 belongs to the window, so the
  // window replaced the group entirely instead of only lending its role. The index refers to the
  // third row of the table, so keep that row in place.
  EXPECT_EQ(kept[1].frame, (Rect{0.2, 0, 800, 600}));
}

TEST(ElementPicking, FindsTheSurroundingContainer) {
  const std::vector<AccessibilityNode> lv{
      node("AXButton", {0, 0, 50, 20}),    node("AXList", {0, 0, 200, 300}), node("AXGroup", {0, 0, 200, 300}),
      node("AXCell", {0, 0, 400, 400}),    node("AXScrollArea", {0, 0, 400, 500}), node("AXWindow", {0, 0, 800, 600})};
  struct Case {
    std::vector<AccessibilityNode> levels;
    std::size_t above, expected;
  };
  // The search goes outwards from the given level and wants a container of larger area. From the
  // list at 1, of 60000 square points, the group has the same area and the cell has the wrong
  // role, so the scroll area at 4 is next. An empty list also yields 0, so the result is no valid
  // index until the list is known to have entries.
  const Case cases[] = {
      {lv, 0, 1},
      {lv, 1, 4},   // the group of equal area is passed over, the cell is no container
      {lv, 99, 5},  // out of range: from the outermost
      {{node("AXButton", {0, 0, 50, 20}), node("AXCell", {0, 0, 400, 400})}, 0, 1},
      {{node("AXButton", {0, 0, 50, 20})}, 0, 0},
      {{}, 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(containerLevel(c.levels, c.above), c.expected) << c.above;
}

TEST(ElementPicking, ChoosesWhatToHighlight) {
  const WindowCandidate win{42, {0, 0, 500, 400}, 0, 7, "App", "Doc", 1};
  const auto button = node("AXButton", {100, 100, 80, 24});
  const auto overhanging = node("AXGroup", {450, 300, 100, 200});
  const auto windowNode = node("AXWindow", {0, 0, 500, 400});
  const std::vector<AccessibilityNode> lv{button, overhanging, windowNode};
  struct Case {
    const char* name;
    std::vector<AccessibilityNode> levels;
    std::size_t level;
    Point pointer;
    bool withWindow, allowed;
    ElementTarget expected;
  };
  const auto windowTarget = ElementTarget::ofWindow(win);
  // The pointer is tested against the frame grown by 1 point on each side, with the far edge
  // excluded: the button spans x 100 to 180, so 99.5 hits while 181 and 98 miss. Clipping comes
  // before the size check: a frame from x 497 in a window ending at 500 keeps only 3 points of
  // width, below the minimum of 4, so the window is chosen instead.
  const Case cases[] = {
      {"no accessibility, window under the pointer", lv, 0, {110, 110}, true, false, windowTarget},
      {"no accessibility, no window", lv, 0, {110, 110}, false, false, ElementTarget::nothing()},
      {"no levels", {}, 0, {110, 110}, true, true, windowTarget},
      {"the element", lv, 0, {110, 110}, true, true, ElementTarget::element({100, 100, 80, 24}, button)},
      {"without a window the frame is not clipped", lv, 1, {460, 310}, false, true,
       ElementTarget::element({450, 300, 100, 200}, overhanging)},
      {"clipped to the window", lv, 1, {460, 310}, true, true, ElementTarget::element({450, 300, 50, 100}, overhanging)},
      {"half a point outside still counts", lv, 0, {99.5, 110}, true, true,
       ElementTarget::element({100, 100, 80, 24}, button)},
      {"on the grown max edge is outside", lv, 0, {181, 110}, true, true, windowTarget},
      {"two points outside does not count", lv, 0, {98, 110}, true, true, windowTarget},
      {"two points outside, no window", lv, 0, {98, 110}, false, true, ElementTarget::nothing()},
      {"the window level is the window", lv, 2, {110, 110}, true, true, windowTarget},
      {"the window level without a window is an element", lv, 2, {110, 110}, false, true,
       ElementTarget::element({0, 0, 500, 400}, windowNode)},
      {"level out of range is the outermost", lv, 7, {110, 110}, true, true, windowTarget},
      {"clipped below four points", {node("AXGroup", {497, 10, 50, 50})}, 0, {498, 20}, true, true, windowTarget},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that it starts empty for each row and no window carries over
    // from the row before.
    std::optional<WindowCandidate> window;
    if (c.withWindow) window = win;
    EXPECT_EQ(target(c.levels, c.level, c.pointer, window, c.allowed), c.expected) << c.name;
  }
}

TEST(ElementPicking, PlacesTheCaptureOnTheDisplayHoldingMostOfIt) {
  // Primary 1000 × 800; a second display right of it, higher up (Quartz y −200 … 400).
  const DisplayInfo primary{1, {0, 0, 1000, 800}, 2};
  // Global y runs upwards and Quartz y downwards from the top of the primary, 800 points high. The
  // top edge at 400 + 600 = 1000 therefore becomes 800 - 1000 = -200.
  const DisplayInfo right{2, {1000, 400, 600, 600}, 1};
  const std::vector<DisplayInfo> displays{primary, right};
  struct Case {
    const char* name;
    Rect frame;
    double padding;
    std::vector<DisplayInfo> displays;
    std::optional<DisplayArea> expected;
  };
  // Frames are in Quartz coordinates, results local to the chosen display. A frame from x 900 to
  // 1200 has 100 points on the primary and 200 on the right display, which wins; its y of 0 is 200
  // below that display's top at -200, giving {0, 200, 200, 100}. The part on the other display is
  // cut off, never joined on.
  const Case cases[] = {
      {"inside the primary", {100, 100, 200, 50}, 0, displays, DisplayArea{primary, {100, 100, 200, 50}}},
      {"padding grows each side", {100, 100, 200, 50}, 8, displays, DisplayArea{primary, {92, 92, 216, 66}}},
      {"negative padding adds nothing", {100, 100, 200, 50}, -8, displays, DisplayArea{primary, {100, 100, 200, 50}}},
      {"straddling: more on the right display, clipped to it", {900, 0, 300, 100}, 0, displays,
       DisplayArea{right, {0, 200, 200, 100}}},
      {"straddling: more on the primary", {800, 0, 300, 100}, 0, displays, DisplayArea{primary, {800, 0, 200, 100}}},
      {"padding clipped at the display edge", {0, 0, 100, 100}, 16, displays, DisplayArea{primary, {0, 0, 116, 116}}},
      {"equal overlap: the earlier display", {900, 100, 200, 100}, 0, displays, DisplayArea{primary, {900, 100, 100, 100}}},
      {"on no display", {5000, 0, 100, 100}, 0, displays, std::nullopt},
      {"no displays", {100, 100, 200, 50}, 0, {}, std::nullopt},
      {"left on the display under four points", {997, 700, 5, 50}, 0, {primary}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(captureRect(c.frame, c.padding, c.displays, 800), c.expected) << c.name;
}

TEST(ElementPicking, NamesLevels) {
  struct Case {
    AccessibilityNode node;
    std::string expected;
  };
  const std::string fifty(50, 'x');
  // Names are trimmed, and a blank one counts as missing. Up to 40 characters stay whole; a longer
  // name keeps 39 plus the ellipsis, so the result is again 40. A known subrole wins over the
  // role, an unknown one is ignored. Roles without a name of their own are split before every
  // capital, hence "U r l field".
  const Case cases[] = {
      {{"AXTextField", std::nullopt, "  Email  ", {}}, "Text field \u201CEmail\u201D"},
      {{"AXButton", std::nullopt, fifty, {}}, "Button \u201C" + std::string(39, 'x') + "\u2026\u201D"},
      {{"AXButton", std::nullopt, std::string(40, 'y'), {}}, "Button \u201C" + std::string(40, 'y') + "\u201D"},
      {{"AXButton", "AXCloseButton", std::nullopt, {}}, "Close button"},
      {{"AXButton", "AXUnknownSubrole", " \n\t", {}}, "Button"},
      {{"AXProgressIndicator", std::nullopt, std::nullopt, {}}, "Progress indicator"},
      {{"AXURLField", std::nullopt, std::nullopt, {}}, "U r l field"},
      {{"AX", std::nullopt, "Save", {}}, "Element \u201CSave\u201D"},
      {{"", std::nullopt, std::nullopt, {}}, "Element"},
  };
  for (const auto& c : cases) EXPECT_EQ(title(c.node), c.expected) << c.node.role;
  // Cut by user-perceived characters, not bytes.
  std::string accented;
  // Each step adds one visible character made of two code points, three bytes in UTF-8. Counting
  // either of those would cut far too early and could separate a letter from its accent.
  for (int i = 0; i < 45; ++i) accented += "e\u0301";
  std::string cut;
  for (int i = 0; i < 39; ++i) cut += "e\u0301";
  EXPECT_EQ(title({"AXCell", std::nullopt, accented, {}}), "Cell \u201C" + cut + "\u2026\u201D");
}

TEST(ElementPicking, MapsAtspiRolesOntoKnownRoles) {
  struct Case {
    const char* atspi;
    MappedRole mapped;
    const char* name;
  };
  // Case, underscores and hyphens in the incoming role make no difference. An unknown role becomes
  // a bare "AX", which still has a readable name, so the result can be displayed without a check.
  const Case cases[] = {
      {"push button", {"AXButton", std::nullopt}, "Button"},
      {"password text", {"AXTextField", "AXSecureTextField"}, "Password field"},
      {"PAGE_TAB", {"AXRadioButton", "AXTabButton"}, "Tab"},
      {"scroll-pane", {"AXScrollArea", std::nullopt}, "Scroll area"},
      {"frame", {"AXWindow", std::nullopt}, "Window"},
      {"application", {"AXApplication", std::nullopt}, "Application"},
      {"progress bar", {"AXProgressBar", std::nullopt}, "Progress bar"},
      {"", {"AX", std::nullopt}, "Element"},
  };
  for (const auto& c : cases) {
    MappedRole m = mappedRole(c.atspi);
    EXPECT_EQ(m, c.mapped) << c.atspi;
    EXPECT_EQ(roleName(m.role, m.subrole), c.name) << c.atspi;
  }
  // The mapped window ends the levels, the mapped application stops the walk.
  auto frame = mappedRole("frame"), panel = mappedRole("panel"), app = mappedRole("application");
  std::vector<AccessibilityNode> ancestry{{panel.role, {}, {}, {0, 0, 100, 100}},
                                          {frame.role, {}, {}, {0, 0, 800, 600}},
                                          {app.role, {}, {}, {0, 0, 1, 1}}};
  EXPECT_EQ(roles(levels(ancestry)), (std::vector<std::string>{"AXGroup", "AXWindow"}));
}

}  // namespace
}  // namespace pictrove
