/*
 * Pins the planner's arithmetic to the exact bit and byte, using a few fixed sources. A plan is
 * made from a source and settings; when the encoded file turns out larger than its limit, that
 * plan goes back in with the actual size, either for a corrected plan or for a rated one that may
 * go below the usual lowest video rate. Both return nothing when the limit is met or the goal is a
 * quality. The remaining tests cover sound, caps, even sizes, very short sources and the outcomes.
 */
#include <gtest/gtest.h>

#include "CompressionEngine/Core/CompressionPlanner.h"

namespace pictrove::engine {
namespace {

// At 60 s, each bit per second costs 7.5 bytes, which makes the expected sizes easy to check by
// hand.
VideoSourceInfo sourceA() {
  VideoSourceInfo s;
  s.duration = 60;
  s.width = 1920;
  s.height = 1080;
  s.frameRate = 30;
  s.fileBytes = 90000000;
  s.videoBitrate = 12000000;
  s.audio = AudioSourceInfo{2, 128000};
  return s;
}

// Has no sound and no file size, so its plans must carry no audio and give the whole budget to the
// picture.
VideoSourceInfo sourceB() {
  VideoSourceInfo s;
  s.duration = 30;
  s.width = 2940;
  s.height = 1912;
  s.frameRate = 60;
  s.videoBitrate = 50000000;
  return s;
}

// Sets no cap on size or frame rate; tests that need one add it to the returned value.
CompressionSettings settings(SizeGoal goal, VideoCodec codec = VideoCodec::h264) {
  CompressionSettings s;
  s.goal = goal;
  s.codec = codec;
  s.keepSound = true;
  return s;
}

// A source with its settings, and every field the resulting plan must have.
struct PlanCase {
  const char* name;
  VideoSourceInfo source;
  CompressionSettings settings;
  std::int64_t width, height;
  double frameRate;
  std::int64_t videoBitrate;
  std::optional<AudioPlan> audio;
  std::int64_t estimatedBytes;
  PlanOutcome outcome;
};

TEST(CompressionPlanner, PlansTheWorkedSources) {
  // For A to 25 MB, the container takes 24576 + 60 x 1200 = 96576 bytes. 95% of the remaining
  // 24903424 bytes over 60 s is 3154433 bit/s, and taking off 128000 for sound leaves 3026433. For
  // A to 1 MB the video rate stops at 120000, so the plan is too small a goal and reports 1423000
  // as the size that would do. Balanced has no budget: 1920 x 1080 x 30 x 0.07 = 4354560.
  const PlanCase cases[] = {
      {"A to 25 MB", sourceA(), settings(SizeGoal::maximum(25000000)), 1280, 720, 30, 3026433,
       AudioPlan{2, 128000, 44100}, 23754824, PlanOutcome::of(PlanOutcome::Kind::fits)},
      {"A to 1 MB", sourceA(), settings(SizeGoal::maximum(1000000)), 426, 240, 30, 120000, AudioPlan{1, 48000, 44100},
       1356576, PlanOutcome::tooSmall(1423000)},
      {"A balanced", sourceA(), settings(SizeGoal::quality(QualityMode::balanced)), 1920, 1080, 30, 4354560,
       AudioPlan{2, 128000, 44100}, 33715776, PlanOutcome::of(PlanOutcome::Kind::fits)},
      {"B to 10 MB", sourceB(), settings(SizeGoal::maximum(10000000)), 1108, 720, 60, 2517987, std::nullopt, 9503028,
       PlanOutcome::of(PlanOutcome::Kind::fits)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompressionPlan plan = CompressionPlanner::plan(c.source, c.settings);
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    EXPECT_EQ(plan.frameRate, c.frameRate);
    EXPECT_EQ(plan.videoBitrate, c.videoBitrate);
    EXPECT_EQ(plan.audio, c.audio);
    EXPECT_EQ(plan.estimatedBytes, c.estimatedBytes);
    EXPECT_EQ(plan.outcome, c.outcome);
    // Later steps tell a size goal from a quality goal by this field, so a quality plan must leave
    // it empty.
    EXPECT_EQ(plan.maximumBytes.has_value(), c.settings.goal.kind == SizeGoal::Kind::maximumBytes);
  }
}

// 2940 x 1912 x 60 x 0.07 is exactly 23609376, and the expected rate is one less: the product in
// doubles is cut to a whole number, not rounded. Reordering the factors or rounding the result can
// change this value.
TEST(CompressionPlanner, BetterHevcKeepsTheFloatingPointProduct) {
  CompressionPlan plan = CompressionPlanner::plan(sourceB(), settings(SizeGoal::quality(QualityMode::better),
                                                                      VideoCodec::hevc));
  EXPECT_EQ(plan.width, 2940);
  EXPECT_EQ(plan.height, 1912);
  EXPECT_EQ(plan.frameRate, 60);
  EXPECT_EQ(plan.videoBitrate, 23609375);
}

TEST(CompressionPlanner, CorrectsAnOvershootOnce) {
  CompressionPlan first = CompressionPlanner::plan(sourceA(), settings(SizeGoal::maximum(25000000)));
  struct Case {
    std::int64_t actual;
    std::optional<std::int64_t> videoBitrate;
    // An estimate of 0 means that the row doesn't check it.
    std::int64_t width, height, estimate;
  };
  // The whole rate, sound included, is scaled by 0.92 x (goal - overhead) / (actual - overhead),
  // then the sound is taken off again. For 27000000: 3154433 x 0.92 x 24903424 / 26903424 =
  // 2686337, less 128000 is 2558337. One byte over the goal already triggers a correction; exactly
  // on the goal doesn't. At 30000000 the rate has dropped far enough for the picture to shrink
  // too.
  const Case cases[] = {
      {27000000, 2558337, 1280, 720, 20244104},
      {30000000, 2288836, 960, 540, 18222846},
      {25000001, 2774078, 1280, 720, 0},
      {25000000, std::nullopt, 0, 0, 0},
      {20000000, std::nullopt, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actual);
    auto next = CompressionPlanner::correctedPlan(first, sourceA(), settings(SizeGoal::maximum(25000000)), c.actual);
    ASSERT_EQ(next.has_value(), c.videoBitrate.has_value());
    if (!next) continue;
    EXPECT_EQ(next->videoBitrate, *c.videoBitrate);
    EXPECT_EQ(next->width, c.width);
    EXPECT_EQ(next->height, c.height);
    if (c.estimate) {
      EXPECT_EQ(next->estimatedBytes, c.estimate);
    }
    EXPECT_EQ(next->audio, first.audio);
    EXPECT_EQ(next->maximumBytes, first.maximumBytes);
  }
  // Without a byte limit there is no overshoot to correct, however large the file came out.
  CompressionPlan quality = CompressionPlanner::plan(sourceA(), settings(SizeGoal::quality(QualityMode::balanced)));
  EXPECT_FALSE(CompressionPlanner::correctedPlan(quality, sourceA(), settings(SizeGoal::quality(QualityMode::balanced)),
                                                 90000000));
}

// A 32 s terminal recording of 333 KB that 120 kbit/s can't bring under
// 0.15 MB: the rated plan spends the target's budget at the smallest size.
TEST(CompressionPlanner, ARatedPlanSpendsTheWholeBudgetWithoutTheFloor) {
  VideoSourceInfo terminal;
  terminal.duration = 32;
  terminal.width = 564;
  terminal.height = 300;
  terminal.frameRate = 30;
  terminal.fileBytes = 333000;
  terminal.videoBitrate = 83000;
  VideoSourceInfo voiced = terminal;
  voiced.audio = AudioSourceInfo{1, 64000};
  struct Case {
    const char* name;
    VideoSourceInfo source;
    std::int64_t goal;
    std::int64_t actual;
    std::optional<std::int64_t> containerBytes;
    std::optional<std::int64_t> videoBitrate;  // absent: no rated plan
    std::int64_t estimate;
  };
  // The computed overhead is 24576 + 32 x 1200 = 62976 bytes. The other 87024 bytes over 32 s make
  // 21756 bit/s, and nine tenths of that is 19580. A measured overhead of 12000 counts as 13200
  // with its tenth, which gives 30780; 60000 would count as 66000, so the smaller computed value
  // stays. A goal of 65000 leaves only about 455 bit/s, and the voiced source's sound needs more
  // than the 21756 available.
  const Case cases[] = {
      {"the Part's overhead", terminal, 150000, 484000, std::nullopt, 19580, 141296},
      {"a smaller measured overhead, and a tenth", terminal, 150000, 484000, 12000, 30780, 136320},
      {"a larger measured overhead changes nothing", terminal, 150000, 484000, 60000, 19580, 141296},
      {"met already", terminal, 150000, 150000, std::nullopt, std::nullopt, 0},
      {"a budget under the lowest rate", terminal, 65000, 484000, std::nullopt, std::nullopt, 0},
      {"sound takes the whole budget", voiced, 150000, 700000, std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompressionSettings s = settings(SizeGoal::maximum(c.goal));
    CompressionPlan first = CompressionPlanner::plan(c.source, s);
    auto rated = CompressionPlanner::ratedPlan(first, c.source, s, c.actual, c.containerBytes);
    ASSERT_EQ(rated.has_value(), c.videoBitrate.has_value());
    if (!rated) continue;
    EXPECT_EQ(first.outcome.kind, PlanOutcome::Kind::tooSmall);
    EXPECT_EQ(rated->videoBitrate, *c.videoBitrate);
    // 564 x 300 brought down to a short edge of 240 is 451.2 wide, and the nearest even number is
    // 452.
    EXPECT_EQ(rated->width, 452);
    EXPECT_EQ(rated->height, 240);
    EXPECT_EQ(rated->frameRate, 30);
    EXPECT_EQ(rated->estimatedBytes, c.estimate);
    EXPECT_EQ(rated->maximumBytes, c.goal);
  }
  CompressionPlan quality = CompressionPlanner::plan(terminal, settings(SizeGoal::quality(QualityMode::smaller)));
  EXPECT_FALSE(CompressionPlanner::ratedPlan(quality, terminal, settings(SizeGoal::quality(QualityMode::smaller)),
                                             900000));
}

// A source without a known sound rate gets the usual one for its channels, and a stereo source at
// 40000 is raised to 64000. The 90 MB goal keeps the budget from deciding either case.
TEST(CompressionPlanner, AudioRatesFollowTheChannelsAndTheBudget) {
  VideoSourceInfo mono = sourceA();
  mono.audio = AudioSourceInfo{1, std::nullopt};
  EXPECT_EQ(CompressionPlanner::plan(mono, settings(SizeGoal::maximum(90000000))).audio, (AudioPlan{1, 64000, 44100}));
  VideoSourceInfo quiet = sourceA();
  quiet.audio = AudioSourceInfo{2, 40000};
  EXPECT_EQ(CompressionPlanner::plan(quiet, settings(SizeGoal::maximum(90000000))).audio, (AudioPlan{2, 64000, 44100}));
  // Under 300 kbit/s of budget even stereo goes mono at 48 kbit/s.
  EXPECT_EQ(CompressionPlanner::plan(sourceA(), settings(SizeGoal::maximum(2000000))).audio,
            (AudioPlan{1, 48000, 44100}));
  CompressionSettings silent = settings(SizeGoal::maximum(25000000));
  silent.keepSound = false;
  EXPECT_FALSE(CompressionPlanner::plan(sourceA(), silent).audio);
}

// The caps lie above the source's 1080 lines and 30 frames, so the two plans must be equal in
// every field.
TEST(CompressionPlanner, CapsAboveTheSourceChangeNothing) {
  CompressionSettings capped = settings(SizeGoal::maximum(25000000));
  capped.maxShortEdge = 4000;
  capped.maxFrameRate = 120;
  EXPECT_EQ(CompressionPlanner::plan(sourceA(), capped), CompressionPlanner::plan(sourceA(), settings(SizeGoal::maximum(25000000))));
}

// Each side goes to the nearest even number, with halves going up: 1921 becomes 1922. Under the
// cap of 1001 the width is 1778.8, which becomes 1778, while 1001 itself becomes 1002, one over
// the cap. A side never reaches 0, so 1 x 1 becomes 2 x 2.
TEST(CompressionPlanner, SizesStayEven) {
  VideoSourceInfo odd;
  odd.duration = 10;
  odd.width = 1921;
  odd.height = 1081;
  odd.frameRate = 30;
  CompressionSettings s = settings(SizeGoal::quality(QualityMode::better));
  CompressionPlan full = CompressionPlanner::plan(odd, s);
  EXPECT_EQ(full.width, 1922);
  EXPECT_EQ(full.height, 1082);
  s.maxShortEdge = 1001;
  CompressionPlan capped = CompressionPlanner::plan(odd, s);
  EXPECT_EQ(capped.width, 1778);
  EXPECT_EQ(capped.height, 1002);
  VideoSourceInfo dot = odd;
  dot.width = 1;
  dot.height = 1;
  CompressionPlan tiny = CompressionPlanner::plan(dot, settings(SizeGoal::maximum(5000000)));
  EXPECT_EQ(tiny.width, 2);
  EXPECT_EQ(tiny.height, 2);
}

TEST(CompressionPlanner, MinimumBytesAndShortSources) {
  // The lowest rates, 120000 for video and 48000 for sound, take 1260000 bytes. Divided by 0.95
  // and with 96576 of overhead that is 1422892, rounded up to the next thousand.
  EXPECT_EQ(CompressionPlanner::minimumBytes(sourceA(), true), 1423000);
  EXPECT_EQ(CompressionPlanner::minimumBytes(sourceA(), false), 1044000);
  // A source of 0.05 s is planned as if it lasted 0.1 s, which keeps the division by its length
  // from giving huge rates.
  VideoSourceInfo blink = sourceA();
  blink.duration = 0.05;
  VideoSourceInfo tenth = sourceA();
  tenth.duration = 0.1;
  EXPECT_EQ(CompressionPlanner::plan(blink, settings(SizeGoal::maximum(500000))),
            CompressionPlanner::plan(tenth, settings(SizeGoal::maximum(500000))));
  // A negative length counts as zero and leaves just the fixed part of the overhead.
  EXPECT_EQ(CompressionPlanner::overheadBytes(-4), 24576);
}

// A file of exactly the limit already fits. In the second case sound and overhead alone come to
// 960000 + 96576 bytes, more than the 1000000 of the source, so the result may grow.
TEST(CompressionPlanner, AlreadyFitsAndMayGrow) {
  EXPECT_EQ(CompressionPlanner::plan(sourceA(), settings(SizeGoal::maximum(90000000))).outcome.kind,
            PlanOutcome::Kind::alreadyFits);
  VideoSourceInfo small = sourceA();
  small.fileBytes = 1000000;
  small.videoBitrate.reset();
  EXPECT_EQ(CompressionPlanner::plan(small, settings(SizeGoal::quality(QualityMode::better))).outcome.kind,
            PlanOutcome::Kind::mayGrow);
}

}  // namespace
}  // namespace pictrove::engine
