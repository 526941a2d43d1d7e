/*
 * Checks the recording log as stored data: how events and apps are added, how version and file
 * names are formed, and how the log turns into JSON and back. Adding comes first because the later
 * tests rely on it to build their logs. Encoding is compared with the exact text, then read back,
 * and decoding is tried on altered copies of one good log.
 */
#include <gtest/gtest.h>

#include "Core/Repro/ReproLog.h"
#include "tests/Core/Repro/ReproFixture.h"

namespace pictrove {
namespace {

// An app is matched by its bundle id, or by its name when it has none. The six calls therefore
// leave three entries, and the first version seen stays: a later "2.0" doesn't replace "1.0", and
// a later "3" adds nothing.
TEST(ReproLog, AddKeepsTheLimitAndOneEntryPerApplication) {
  ReproLog log;
  const ReproEvent e = fixture::click(1, "Notes", "com.apple.Notes", 1, 1);
  EXPECT_TRUE(log.add(e, ReproApp{"Notes", "com.apple.Notes", "1.0"}));
  EXPECT_TRUE(log.add(e, ReproApp{"Notes", "com.apple.Notes", "2.0"}));  // same app, other version
  EXPECT_TRUE(log.add(e, ReproApp{"Notes", "org.other.Notes", {}}));      // same name, other bundle
  EXPECT_TRUE(log.add(e, ReproApp{"Notes", std::nullopt, {}}));           // same name, no bundle
  EXPECT_TRUE(log.add(e, ReproApp{"Notes", std::nullopt, "3"}));
  EXPECT_TRUE(log.add(e));
  ASSERT_EQ(log.apps.size(), 3u);
  EXPECT_EQ(log.apps[0].version, "1.0");
  EXPECT_EQ(log.apps[1].bundleID, "org.other.Notes");
  EXPECT_FALSE(log.apps[2].bundleID);

  while (log.events.size() < ReproLog::maximumEvents) ASSERT_TRUE(log.add(e));
  // Comparing with this copy shows that a refused call changes nothing: neither the event nor the
  // new Mail app may be added once the limit is reached.
  const ReproLog full = log;
  EXPECT_FALSE(log.add(e, ReproApp{"Mail", {}, {}}));
  EXPECT_EQ(log, full);
}

TEST(ReproLog, TextRules) {
  EXPECT_EQ(ReproEvent::modifierNames({HotkeyModifiers::controlBit | HotkeyModifiers::commandBit}),
            (std::vector<std::string>{"control", "command"}));
  // The value 15 sets all four modifier bits, which fixes the order of the names in the result.
  EXPECT_EQ(ReproEvent::modifierNames({15}), (std::vector<std::string>{"control", "option", "shift", "command"}));
  EXPECT_TRUE(ReproEvent::modifierNames(HotkeyModifiers::none()).empty());

  EXPECT_EQ(ReproLog::macOSVersion("Version 26.1 (Build 25B78)"), "26.1 (25B78)");
  EXPECT_EQ(ReproLog::macOSVersion("26.1"), "26.1");

  using V = std::optional<std::string>;
  struct Case { V shortVersion, build, expected; };
  // Spaces and tabs are trimmed and a blank part counts as missing. Equal parts are written once,
  // so " 2.3\t" and "2.3 " give "2.3". A newline isn't trimmed, so in the last row the parts
  // differ and both are shown.
  const Case cases[] = {
      {"2.3", "145", "2.3 (145)"}, {" 2.3\t", "2.3 ", "2.3"}, {" ", "\t", std::nullopt},
      {std::nullopt, "145", "145"}, {"2.3", std::nullopt, "2.3"}, {"2.3\n", "2.3", "2.3\n (2.3)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReproLog::appVersion(c.shortVersion, c.build), c.expected) << c.shortVersion.value_or("-");

  // Only the last extension is replaced, so "a.b.mp4" keeps its "a.b". A name without an extension
  // just gets the ending added.
  EXPECT_EQ(ReproLog::sidecarURL("/m/a.b.mp4"), "/m/a.b.repro.json");
  EXPECT_EQ(ReproLog::sidecarURL("/m/Recording"), "/m/Recording.repro.json");
}

TEST(ReproLog, EncodesSortedPrettyAndWithoutAbsentKeys) {
  ReproLog log;
  // The fraction is cut off, not rounded: 0.75 would round up to 13:07:01, but the text below says
  // 13:07:00.
  log.startedAt = Date{1741093620.75};
  log.macOS = "26.1";
  log.recorder = "Pictrove";
  log.width = 800;
  log.height = 600;
  ReproEvent bare = fixture::click(3.5, nullptr, nullptr, 412, 96);
  bare.title = "a/b";
  log.add(bare);
  ReproEvent k;
  k.kind = ReproEvent::Kind::key;
  k.time = 5.75;
  k.keys = "⌘S";
  // An empty list is still a value, so it's written as []. Fields that were not set, such as the
  // key event's position, leave no key at all.
  k.modifiers = std::vector<std::string>{};
  log.add(k);
  const std::string expected = R"({
  "accessibility": false,
  "apps": [],
  "events": [
    {
      "clickCount": 1,
      "inRecording": true,
      "kind": "click",
      "time": 3.5,
      "title": "a/b",
      "x": 412.0,
      "y": 96.0
    },
    {
      "keys": "⌘S",
      "kind": "key",
      "modifiers": [],
      "time": 5.75
    }
  ],
  "height": 600.0,
  "macOS": "26.1",
  "recorder": "Pictrove",
  "startedAt": "2025-03-04T13:07:00Z",
  "version": 1,
  "width": 800.0
})";
  EXPECT_EQ(log.encoded(), expected);

  auto back = ReproLog::decode(log.encoded());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->startedAt, Date{1741093620});  // the fraction is lost
  // Puts the lost fraction back so that the comparison covers the other fields.
  back->startedAt = log.startedAt;
  EXPECT_EQ(*back, log);

  const ReproLog full = fixture::log();
  EXPECT_EQ(ReproLog::decode(full.encoded()), full);
}

TEST(ReproLog, DecodingIsWholeOrNothing) {
  const std::string good = fixture::log().encoded();
  // Parses the good text anew on each call, so a row holds exactly one change and the changes
  // don't add up.
  auto edited = [&](auto change) {
    Json j = *json::parse(good);
    change(j);
    return json::dump(j);
  };
  struct Case { std::string name; std::string bytes; bool reads; };
  // A missing or mistyped required field, or one bad event, rejects the whole log. An optional
  // field may be null, unknown keys are ignored and another version number is still read. The
  // start needs a zone and whole seconds; 14:07 at +01:00 is the same moment as 13:07 UTC, so it
  // must give the same start value.
  const Case cases[] = {
      {"as written", good, true},
      {"not JSON", "{\"version\":", false},
      {"no accessibility", edited([](Json& j) { j.erase("accessibility"); }), false},
      {"double click kind", edited([](Json& j) { j["events"][2]["kind"] = "doubleClick"; }), false},
      {"event without time", edited([](Json& j) { j["events"][0].erase("time"); }), false},
      {"title of the wrong type", edited([](Json& j) { j["events"][0]["title"] = 5; }), false},
      {"app without name", edited([](Json& j) { j["apps"][1].erase("name"); }), false},
      {"fractional start", edited([](Json& j) { j["startedAt"] = "2025-03-04T13:07:00.5Z"; }), false},
      {"start without zone", edited([](Json& j) { j["startedAt"] = "2025-03-04T13:07:00"; }), false},
      {"width as text", edited([](Json& j) { j["width"] = "800"; }), false},
      {"null optional", edited([](Json& j) { j["events"][0]["title"] = nullptr; }), true},
      {"extra key", edited([](Json& j) { j["future"] = {1, 2}; }), true},
      {"version 2", edited([](Json& j) { j["version"] = 2; }), true},
      {"start with offset", edited([](Json& j) { j["startedAt"] = "2025-03-04T14:07:00+01:00"; }), true},
  };
  for (const auto& c : cases) {
    auto log = ReproLog::decode(c.bytes);
    EXPECT_EQ(log.has_value(), c.reads) << c.name;
    if (log && c.name == "start with offset") {
      EXPECT_EQ(log->startedAt, Date{1741093620});
    }
  }
}

}  // namespace
}  // namespace pictrove
