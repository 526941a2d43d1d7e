/*
 * Checks how choices move between a key-value store, the preferences over it and the settings of
 * one session. Preferences take their values from the store when built and again on reload;
 * setters write back and report changes by key. A session starts from the preferences and passes
 * on the person's own edits. The in-memory store lets the tests see exactly which keys were
 * written.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/Preferences.h"

namespace pictrove::engine {
namespace {

TEST(Preferences, AnEmptyStoreGivesTheRecommendedChoices) {
  MemoryDefaultsStore store;
  Preferences p(store);
  EXPECT_TRUE(p.remembersLastChoices());
  EXPECT_EQ(p.snapshot(), MediaSettings{});
  EXPECT_EQ(p.historyPolicy(), HistoryPolicy::recommended());
  EXPECT_TRUE(store.values().empty()) << "reading writes nothing";
}

TEST(Preferences, UnusableStoredValuesReadAsDefaults) {
  struct Case {
    const char* key;
    Json stored;
    std::function<bool(const Preferences&)> holds;
  };
  // A number is cut to a whole one, 12345678.9 to 12345678, but zero, negatives, text and values
  // past 64 bits give the default. 1e300 * 1e10 overflows to infinity. Names must match exactly,
  // case included: hevc is read, HEVC is not.
  const Case cases[] = {
      {"limitBytes", 0, [](const Preferences& p) { return p.snapshot().limitBytes == 20000000; }},
      {"limitBytes", -5, [](const Preferences& p) { return p.snapshot().limitBytes == 20000000; }},
      {"limitBytes", "12345678", [](const Preferences& p) { return p.snapshot().limitBytes == 20000000; }},
      {"limitBytes", 12345678.9, [](const Preferences& p) { return p.snapshot().limitBytes == 12345678; }},
      {"limitBytes", 1e20, [](const Preferences& p) { return p.snapshot().limitBytes == 20000000; }},
      {"imageLimitBytes", 1e300 * 1e10, [](const Preferences& p) { return p.snapshot().imageLimitBytes == 5000000; }},
      {"quality", "Better", [](const Preferences& p) { return p.snapshot().quality == QualityMode::balanced; }},
      {"codec", "HEVC", [](const Preferences& p) { return p.snapshot().codec == VideoCodec::h264; }},
      {"codec", "hevc", [](const Preferences& p) { return p.snapshot().codec == VideoCodec::hevc; }},
      {"goalMode", "Quality", [](const Preferences& p) { return p.snapshot().goalMode == GoalMode::size; }},
      {"imageFormat", "webp", [](const Preferences& p) { return p.snapshot().imageFormat == ImageFormatChoice::original; }},
      {"keepSound", "false", [](const Preferences& p) { return p.snapshot().keepSound; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.stored.dump());
    MemoryDefaultsStore store;
    // The value has to be in the store before the Preferences are built from it.
    store.setValue(c.key, c.stored);
    EXPECT_TRUE(c.holds(Preferences(store)));
  }
}

TEST(Preferences, WritesThroughAndNotifiesOnlyChanges) {
  MemoryDefaultsStore store;
  Preferences p(store);
  std::vector<std::string> changes;
  p.onChange = [&](std::string_view key) { changes.emplace_back(key); };
  p.setCodec(VideoCodec::h264);
  // H.264 is already the value in use, so setting it writes the key but reports no change.
  EXPECT_EQ(store.value("codec"), Json("h264"));
  EXPECT_TRUE(changes.empty());
  p.setCodec(VideoCodec::hevc);
  EXPECT_EQ(changes, (std::vector<std::string>{"codec"}));
  p.setLimitBytes(8000000);
  EXPECT_EQ(store.value("limitBytes"), Json(8000000));

  MemoryDefaultsStore empty;
  Preferences fresh(empty);
  // Writes the synced keys even though the values are the defaults already; statsCollects isn't
  // one of them.
  fresh.resetToRecommended();
  for (auto key : Preferences::syncedKeys) EXPECT_TRUE(empty.value(key)) << key;
  EXPECT_FALSE(empty.value("statsCollects"));
}

TEST(Preferences, ReloadTakesOverTheChoicesOnly) {
  MemoryDefaultsStore store;
  Preferences p(store);
  std::vector<std::string> changes;
  p.onChange = [&](std::string_view key) { changes.emplace_back(key); };
  store.setValue("statsCollects", false);
  store.setValue("codec", "hevc");
  p.reload();
  // The stored false isn't taken over by a reload, and no change is reported for it.
  EXPECT_TRUE(p.statsCollects());
  EXPECT_EQ(p.snapshot().codec, VideoCodec::hevc);
  EXPECT_EQ(changes, (std::vector<std::string>{"codec"}));
}

TEST(SessionSettings, OnlyThePersonsEditsAreRemembered) {
  MemoryDefaultsStore store;
  Preferences p(store);
  SessionSettings session(p);
  // An adjustment for the files at hand stays in the session. The later edit of keepSound must
  // store that one field and not carry the adjusted limit along.
  session.adjustForTheseFiles([](MediaSettings& s) { s.limitBytes = 8000000; });
  session.change([](MediaSettings& s) { s.keepSound = false; });
  EXPECT_EQ(store.value("keepSound"), Json(false));
  EXPECT_FALSE(store.value("limitBytes"));

  // From here an edit still changes the session but no longer reaches the store.
  p.setRemembersLastChoices(false);
  session.change([](MediaSettings& s) { s.codec = VideoCodec::hevc; });
  EXPECT_FALSE(store.value("codec"));
  EXPECT_EQ(session.values().codec, VideoCodec::hevc);

  MediaSettings quality;
  quality.goalMode = GoalMode::quality;
  quality.quality = QualityMode::smaller;
  CompressionSettings video = quality.videoSettings();
  EXPECT_EQ(video.goal, SizeGoal::quality(QualityMode::smaller));
  EXPECT_FALSE(video.maxFrameRate);
  EXPECT_FALSE(video.maxShortEdge);
}

}  // namespace
}  // namespace pictrove::engine
