/*
 * Covers the stored agent settings and the rate limiter. Settings are read from the agents.v1 key,
 * with a default or a clamped number standing in for what doesn't fit, and then decide whether a
 * channel or a clip length is refused. The limiter takes the time as an argument, so the tests
 * move the clock by hand and don't wait.
 */
#include <gtest/gtest.h>

#include "Core/Agents/AgentRateLimiter.h"
#include "Core/Agents/AgentSettings.h"

namespace pictrove {
namespace {

TEST(AgentSettings, ReadsKeyByKeyWithClampsAndDefaults) {
  struct Case {
    const char* stored;  // nullptr: nothing stored
    AgentSettings expected;
  };
  // The two numbers after the switches are requestsPerMinute and longestClip. A whole number out
  // of range is clamped to 1 or 60, so 500 becomes 60, while a value of the wrong type falls back
  // to its default: "12" and 6.5 both give 6. One bad key doesn't spoil the others.
  const Case cases[] = {
      {nullptr, {}},
      {R"({"enabled":true})", {true, false, false, 6, 30}},
      {R"({"requestsPerMinute":0,"longestClip":-5})", {false, false, false, 1, 1}},
      {R"({"requestsPerMinute":500,"longestClip":90})", {false, false, false, 60, 60}},
      {R"({"requestsPerMinute":"12","longestClip":10,"mcp":true})", {false, false, true, 6, 10}},
      {R"({"requestsPerMinute":6.5,"enabled":1,"commandLine":null})", {}},
      {R"([true])", {}},
      {R"("not json at all")", {}},
  };
  for (const auto& c : cases) {
    MemoryDefaultsStore store;
    if (c.stored) store.setValue("agents.v1", *json::parse(c.stored));
    EXPECT_EQ(AgentSettings::load(store), c.expected) << (c.stored ? c.stored : "nothing");
  }
}

TEST(AgentSettings, SavesWholeRecordThatLoadsBack) {
  MemoryDefaultsStore store;
  AgentSettings s{true, true, false, 12, 60};
  s.save(store);
  // Compared as text, so the order of the keys counts too.
  EXPECT_EQ(json::dump(*store.value("agents.v1")),
            R"({"enabled":true,"commandLine":true,"mcp":false,"requestsPerMinute":12,"longestClip":60})");
  EXPECT_EQ(AgentSettings::load(store), s);
}

TEST(AgentSettings, RefusalsInOrder) {
  struct Case {
    AgentSettings settings;
    AgentChannel channel;
    std::optional<std::string> refusal;
  };
  const std::string agentsOff = "Agents is off. Turn it on in Pictrove Settings, Agents.";
  // The main switch is looked at first: while it is off, the answer is the same even with both
  // channels on.
  const Case cases[] = {
      {{}, AgentChannel::commandLine, agentsOff},
      {{}, AgentChannel::mcp, agentsOff},
      {{false, true, true}, AgentChannel::mcp, agentsOff},
      {{true, false, true}, AgentChannel::commandLine,
       "The command line tool is off. Turn it on in Pictrove Settings, Agents."},
      {{true, true, false}, AgentChannel::mcp, "The MCP server is off. Turn it on in Pictrove Settings, Agents."},
      {{true, true, false}, AgentChannel::commandLine, std::nullopt},
      {{true, false, true}, AgentChannel::mcp, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.settings.refusal(c.channel), c.refusal);

  AgentSettings s;
  // The default limit is 30 seconds, and a clip of exactly 30 still passes.
  EXPECT_EQ(s.clipRefusal(30), std::nullopt);
  EXPECT_EQ(s.clipRefusal(29.5), std::nullopt);
  EXPECT_EQ(s.clipRefusal(30.5), "Clips can be at most 30 seconds (Settings, Agents, Longest clip).");
}

TEST(AgentRateLimiter, SlidingMinute) {
  AgentRateLimiter limiter;
  for (int second = 0; second < 6; ++second) EXPECT_EQ(limiter.admit(Date{double(second)}, 6), std::nullopt);
  // Six requests fill the window. The oldest, at second 0, leaves it at 60, so at second 10 the
  // wait is 50.
  EXPECT_EQ(limiter.admit(Date{10}, 6), 50.0);
  EXPECT_EQ(limiter.admit(Date{11}, 6), 49.0);  // refused requests are not recorded
  // Half a second is left, yet the wait is given as 1; the 0.8 left at 60.2 gives 1 as well.
  EXPECT_EQ(limiter.admit(Date{59.5}, 6), 1.0);
  EXPECT_EQ(limiter.admit(Date{60}, 6), std::nullopt);  // second 0 has left the window
  EXPECT_EQ(limiter.admit(Date{60.2}, 6), 1.0);

  limiter.reset();
  EXPECT_EQ(limiter.admit(Date{61}, 6), std::nullopt);

  for (int perMinute : {0, -3, 1}) {
    AgentRateLimiter one;
    EXPECT_EQ(one.admit(Date{0}, perMinute), std::nullopt);
    // A limit below 1 counts as 1: the first request passes, the second has to wait 60 - 30 = 30.
    EXPECT_EQ(one.admit(Date{30}, perMinute), 30.0) << perMinute;
  }

  // A clock set back: the future date is dropped and the request admitted.
  AgentRateLimiter back;
  EXPECT_EQ(back.admit(Date{1000}, 1), std::nullopt);
  EXPECT_EQ(back.admit(Date{500}, 1), std::nullopt);
}

}  // namespace
}  // namespace pictrove
