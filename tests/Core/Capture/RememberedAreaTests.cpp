/*
 * Checks that an area remembered with its display's id and size finds its place on the displays
 * now present, and that it survives the defaults store as JSON. resolve() picks a display by id,
 * else the fallback if listed, else the first in the list, then fits the rectangle into it or
 * returns nothing. save() and load() share the key "lastArea.v1".
 */
#include <gtest/gtest.h>

#include "Core/Capture/RememberedArea.h"

namespace pictrove {
namespace {

TEST(RememberedArea, ResolvesOntoTheCurrentDisplays) {
  // Four of these share id 1, so they count as one display whose size changed. Results are local
  // to the display: doubled starts at (-2000, 800), yet its expected rectangle carries no such
  // offset.
  const DisplayInfo home{1, {0, 0, 1000, 800}, 2};
  const DisplayInfo doubled{1, {-2000, 800, 2000, 1600}, 1};
  const DisplayInfo laptop{1, {0, 0, 1512, 982}, 2};
  const DisplayInfo other{5, {1000, 0, 1440, 900}, 1};
  const DisplayInfo pointer{6, {-1920, 0, 1920, 1080}, 1};
  const DisplayInfo fractional{1, {0, 0, 1092.8, 614.4}, 1.25};
  struct Case {
    const char* name;
    RememberedArea area;
    std::vector<DisplayInfo> displays;
    std::optional<DisplayInfo> fallback;
    // Empty when a side ends up under four points (6 on a display half as high becomes 3), when
    // there are no displays, or when a remembered side isn't positive.
    std::optional<std::pair<std::uint32_t, Rect>> expected;
  };
  // On the same display each axis scales by itself: on 1512 by 982, 100 * 1.512 = 151.2 gives 151
  // and 100 * 1.2275 = 122.75 gives 123. On another display only the origin scales, 500 / 1000 *
  // 1920 = 960, and the size is merely capped. An overhanging rectangle is pushed inside: 900 +
  // 300 passes 1000, so x becomes 700. A fractional display counts as its whole points, so 1092.8
  // leaves 1092 - 300 = 792.
  const Case cases[] = {
      {"same display, same size", {1, {1000, 800}, {100, 100, 400, 300}}, {other, home}, pointer,
       {{1, {100, 100, 400, 300}}}},
      {"same size, fractional area rounds", {1, {1000, 800}, {10.4, 10.5, 400.5, 300.2}}, {home}, {},
       {{1, {10, 11, 401, 300}}}},
      {"same display, doubled resolution", {1, {1000, 800}, {100, 100, 400, 300}}, {doubled}, {},
       {{1, {200, 200, 800, 600}}}},
      {"same display, other aspect", {1, {1000, 800}, {100, 100, 400, 300}}, {laptop}, {},
       {{1, {151, 123, 605, 368}}}},
      {"gone, fallback in the list", {9, {1000, 500}, {500, 250, 400, 300}}, {other, pointer}, pointer,
       {{6, {960, 540, 400, 300}}}},
      {"gone, fallback not in the list", {9, {1000, 500}, {500, 250, 400, 300}}, {other}, pointer,
       {{5, {720, 450, 400, 300}}}},
      {"gone, no fallback", {9, {1000, 500}, {500, 250, 400, 300}}, {other, pointer}, {},
       {{5, {720, 450, 400, 300}}}},
      {"gone, size capped not scaled", {9, {3000, 2000}, {0, 0, 2500, 100}}, {other}, {}, {{5, {0, 0, 1440, 100}}}},
      {"wider than the display", {1, {1000, 800}, {100, 10, 3000, 100}}, {home}, {}, {{1, {0, 10, 1000, 100}}}},
      {"hanging off the right edge", {1, {1000, 800}, {900, 10, 300, 100}}, {home}, {}, {{1, {700, 10, 300, 100}}}},
      {"hanging off the top-left", {1, {1000, 800}, {-50, -20, 300, 100}}, {home}, {}, {{1, {0, 0, 300, 100}}}},
      {"negative size reads standardized", {1, {1000, 800}, {500, 400, -100, -100}}, {home}, {},
       {{1, {400, 300, 100, 100}}}},
      {"fractional display, full width stays inside", {1, {1092.8, 614.4}, {0, 0, 2000, 100}}, {fractional}, {},
       {{1, {0, 0, 1092, 100}}}},
      {"fractional display, pushed to the right edge", {1, {1092.8, 614.4}, {1000, 0, 300, 100}}, {fractional}, {},
       {{1, {792, 0, 300, 100}}}},
      {"three points high", {1, {1000, 800}, {10, 10, 100, 3}}, {home}, {}, std::nullopt},
      {"shrunk under four points", {1, {1000, 800}, {10, 10, 100, 6}}, {{1, {0, 0, 500, 400}, 1}}, {}, std::nullopt},
      {"no displays", {1, {1000, 800}, {10, 10, 100, 100}}, {}, pointer, std::nullopt},
      {"zero remembered size", {1, {0, 800}, {10, 10, 100, 100}}, {home}, {}, std::nullopt},
      {"negative remembered size", {9, {-1000, 800}, {10, 10, 100, 100}}, {home}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto resolved = c.area.resolve(c.displays, c.fallback);
    // Stops on a mismatch, so past the next line both optionals are filled and can be
    // dereferenced.
    ASSERT_EQ(resolved.has_value(), c.expected.has_value()) << c.name;
    if (!resolved) continue;
    EXPECT_EQ(resolved->display.id, c.expected->first) << c.name;
    EXPECT_EQ(resolved->rect, c.expected->second) << c.name;
    // The list's display comes back, never a copy of the fallback.
    EXPECT_NE(std::find(c.displays.begin(), c.displays.end(), resolved->display), c.displays.end()) << c.name;
  }
}

TEST(RememberedArea, RoundTripsThroughTheDefaultsStore) {
  MemoryDefaultsStore store;
  EXPECT_FALSE(RememberedArea::load(store));
  // Of the display only id and size are kept; origin and scale don't reach the JSON below.
  RememberedArea area(DisplayInfo{2, {-1512, 0, 1512, 982}, 2}, {100.5, 80, 640, 360});
  EXPECT_EQ(area.displaySize, (Size{1512, 982}));
  area.save(store);
  EXPECT_EQ(json::dump(*store.value("lastArea.v1")),
            R"({"displayID":2,"displaySize":[1512.0,982.0],"rect":[[100.5,80.0],[640.0,360.0]]})");
  EXPECT_EQ(RememberedArea::load(store), area);
  // A second save under the same key replaces the first.
  RememberedArea{7, {800, 600}, {1, 2, 3, 4}}.save(store);
  EXPECT_EQ(RememberedArea::load(store)->displayID, 7u);
}

TEST(RememberedArea, UnreadableStoredValuesReadAsNothingAndStayPut) {
  // Every text is valid JSON, so it is load() that must refuse it. An id has to be a whole number
  // that fits 32 unsigned bits: 4294967296 is one too large.
  const char* stored[] = {
      R"({"displayID":2,"displaySize":[1512,982]})",
      R"({"displaySize":[1512,982],"rect":[[100,80],[640,360]]})",
      R"({"displayID":"2","displaySize":[1512,982],"rect":[[100,80],[640,360]]})",
      R"({"displayID":-1,"displaySize":[1512,982],"rect":[[100,80],[640,360]]})",
      R"({"displayID":4294967296,"displaySize":[1512,982],"rect":[[100,80],[640,360]]})",
      R"({"displayID":2.5,"displaySize":[1512,982],"rect":[[100,80],[640,360]]})",
      R"({"displayID":2,"displaySize":[1512],"rect":[[100,80],[640,360]]})",
      R"({"displayID":2,"displaySize":{"width":1512,"height":982},"rect":[[100,80],[640,360]]})",
      R"({"displayID":2,"displaySize":[1512,982],"rect":[100,80,640,360]})",
      R"({"displayID":2,"displaySize":[1512,982],"rect":[[100,80]]})",
      R"({"displayID":2,"displaySize":[1512,982],"rect":[[100,"80"],[640,360]]})",
      R"({"displayID":2,"displaySize":[1512,982],"rect":[[100,80],[640,null]]})",
      R"([1,2,3])",
      R"("lastArea")",
      R"(12)",
  };
  for (const char* text : stored) {
    MemoryDefaultsStore store;
    Json value = *json::parse(text);
    store.setValue("lastArea.v1", value);
    EXPECT_FALSE(RememberedArea::load(store)) << text;
    // Loading must neither clear nor rewrite a value it can't read.
    EXPECT_EQ(store.value("lastArea.v1"), value) << text;
  }
  // The largest 32-bit id is accepted, and the unknown key x is ignored.
  MemoryDefaultsStore store;
  store.setValue("lastArea.v1", *json::parse(R"({"displayID":4294967295,"displaySize":[1,2],"rect":[[3,4],[5,6]],"x":1})"));
  EXPECT_EQ(RememberedArea::load(store), (RememberedArea{4294967295u, {1, 2}, {3, 4, 5, 6}}));
}

}  // namespace
}  // namespace pictrove
