/*
 * Exercises the clock that leaves pauses out of a recording's length, and the trim range that
 * picks part of a finished recording. Both are plain values changed by their methods, so results
 * depend on call order: pause before resume, and a moved start limits where the end may go next.
 * Times are passed in as arguments, so no test waits for real time to pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Recording/RecordingClock.h"
#include "Core/Recording/RecordingTrim.h"

namespace pictrove {
namespace {

constexpr double infiniteTime = std::numeric_limits<double>::infinity();
constexpr double undefinedTime = std::numeric_limits<double>::quiet_NaN();

// The base of 1000 cancels out, because elapsed time is a difference between two dates. It also
// lets tests ask for moments before the start.
Date secondsAfterStart(double seconds) { return Date{1000 + seconds}; }

TEST(RecordingClock, PausesAndResumesExactly) {
  RecordingClock clock(secondsAfterStart(0));
  EXPECT_EQ(clock.elapsed(secondsAfterStart(-5)), 0);  // read before the start
  EXPECT_EQ(clock.elapsed(secondsAfterStart(10)), 10);

  clock.pause(secondsAfterStart(10));
  clock.pause(secondsAfterStart(12));  // the first pause time holds
  EXPECT_TRUE(clock.isPaused());
  // Elapsed time stands still at the moment of the first pause. Had the second call moved that
  // moment, this would read 12.
  EXPECT_EQ(clock.elapsed(secondsAfterStart(14)), 10);
  clock.resume(secondsAfterStart(15));
  EXPECT_FALSE(clock.isPaused());
  EXPECT_EQ(clock.pausedTotal, 5);
  EXPECT_EQ(clock.elapsed(secondsAfterStart(15)), 10);
  // 20 s since the start, less the 5 s paused from 10 to 15.
  EXPECT_EQ(clock.elapsed(secondsAfterStart(20)), 15);

  RecordingClock before = clock;
  clock.resume(secondsAfterStart(30));  // running: nothing changes
  EXPECT_EQ(clock, before);

  clock.pause(secondsAfterStart(25));
  // The pause at 25 would end at 24, a span of -1. It counts as zero, so the clock resumes with
  // its total still 5.
  clock.resume(secondsAfterStart(24));  // a resume before the pause adds nothing
  EXPECT_EQ(clock.pausedTotal, 5);
  EXPECT_EQ(clock.elapsed(secondsAfterStart(30)), 25);
}

TEST(RecordingClock, APauseBeforeTheStartCountsFromTheStart) {
  RecordingClock clock(secondsAfterStart(0));
  clock.pause(secondsAfterStart(-3));
  // The pause time is raised to the start. If -3 were kept, resuming at 4 would count 7 s of pause
  // and the last reading would be 3 instead of 6.
  EXPECT_EQ(clock.pausedAt, secondsAfterStart(0));
  EXPECT_EQ(clock.elapsed(secondsAfterStart(50)), 0);
  clock.resume(secondsAfterStart(4));
  EXPECT_EQ(clock.elapsed(secondsAfterStart(10)), 6);
}

TEST(RecordingTrim, UnusableInputsFallBack) {
  struct Case {
    double duration, frameRate;
    double expectedDuration, expectedRate, minimumLength;
  };
  // Rates below 1 or not finite become 30, while higher ones are capped at 240. The shortest range
  // is half a second, or one frame where that is longer (1 s at 1 fps), but not more than the
  // recording itself, as the 0.3 s row shows.
  const Case cases[] = {
      {10, 30, 10, 30, 0.5},     {10, 0, 10, 30, 0.5},    {10, undefinedTime, 10, 30, 0.5}, {10, infiniteTime, 10, 30, 0.5},
      {10, 500, 10, 240, 0.5},   {10, 1, 10, 1, 1},       {10, 0.5, 10, 30, 0.5}, {-4, 30, 0, 30, 0},
      {infiniteTime, 30, 0, 30, 0},       {0.3, 30, 0.3, 30, 0.3},
  };
  for (const auto& c : cases) {
    RecordingTrim trim(c.duration, c.frameRate);
    EXPECT_EQ(trim.duration, c.expectedDuration) << c.duration << " " << c.frameRate;
    EXPECT_EQ(trim.frameRate, c.expectedRate) << c.duration << " " << c.frameRate;
    EXPECT_DOUBLE_EQ(trim.minimumLength(), c.minimumLength) << c.duration << " " << c.frameRate;
    EXPECT_EQ(trim.start, 0);
    EXPECT_EQ(trim.end, trim.duration);
    EXPECT_TRUE(trim.isWholeRecording());
  }
}

TEST(RecordingTrim, EndsSnapAndKeepTheShortestLength) {
  struct Case {
    double duration, frameRate;
    double startTo, endTo;  // moves in this order: start first, then end
    double start, end;
  };
  // Times go to the nearest frame: 2.345 * 30 = 70.35, so frame 70 at 2.3333. Near the edges the
  // edge wins, even though 0.1 is itself a frame boundary at 30 fps. When the shortest length
  // decides, the end goes up to the next frame: 3.5 * 7 = 24.5, so frame 25 at 3.5714.
  const Case cases[] = {
      {10, 30, 0.1, 9.9, 0, 10},          // both snap onto the edges
      {10, 30, 9.9, 10, 9.5, 10},         // the start stops the shortest range before the end
      {10, 30, 0, 0.2, 0, 0.5},           // the end stops the shortest range after the start
      {10, 30, 2.345, 7.01, 2.333333333333333, 7},  // frame boundaries
      {10, 1, 9.4, 9.4, 9, 10},           // at 1 fps one frame is the shortest range
      {0.3, 30, 0.2, 0.05, 0, 0.3},       // too short to be shortened
      {10, 30, undefinedTime, -infiniteTime, 0, 0.5},
      {10, 24, 3, 3.1, 3, 3.5},           // 3.5 is a frame boundary at 24 fps
      {10, 7, 3, 3.1, 3, 3.5714285714285716},  // the first boundary after 3.5 at 7 fps
  };
  for (const auto& c : cases) {
    RecordingTrim trim(c.duration, c.frameRate);
    // A new trim ends at the full duration, so the start is limited by that and the end then by
    // the start just set. Swapping the calls would change some rows.
    trim.moveStart(c.startTo);
    trim.moveEnd(c.endTo);
    EXPECT_NEAR(trim.start, c.start, 1e-9) << c.startTo << " " << c.endTo;
    EXPECT_NEAR(trim.end, c.end, 1e-9) << c.startTo << " " << c.endTo;
    // The slack is for frame times such as 70/30, which binary doubles cannot hold exactly.
    EXPECT_GE(trim.length(), trim.minimumLength() - 1e-9);
  }
}

TEST(RecordingTrim, PlayheadTrackAndFrames) {
  RecordingTrim trim(10, 30);
  trim.moveStart(2);
  trim.moveEnd(6);
  // Playback runs from 2 up to but not including 6; a time outside that, or NaN, starts again at
  // 2.
  EXPECT_EQ(trim.playhead(3), 3);
  EXPECT_EQ(trim.playhead(6), 2);  // the end goes back to the start
  EXPECT_EQ(trim.playhead(1), 2);
  EXPECT_EQ(trim.playhead(undefinedTime), 2);
  EXPECT_FALSE(trim.isWholeRecording());

  // Track positions span the whole recording, not the trimmed part: 2.5 of 10 s on a track 200
  // wide is 50. A track or recording of zero length gives 0 instead of a division by zero.
  EXPECT_EQ(trim.position(2.5, 200), 50);
  EXPECT_EQ(trim.position(12, 200), 200);
  EXPECT_EQ(trim.time(50, 200), 2.5);
  EXPECT_EQ(trim.time(-10, 200), 0);
  EXPECT_EQ(trim.time(50, 0), 0);
  EXPECT_EQ(RecordingTrim(0, 30).position(5, 200), 0);

  // Frames are rounded to the nearest: 1.0167 * 30 = 30.501 gives 31, and 30.498 gives 30.
  EXPECT_EQ(trim.frame(1.0167), 31);
  EXPECT_EQ(trim.frame(1.0166), 30);
  EXPECT_EQ(trim.frame(-3), 0);
  EXPECT_EQ(trim.frame(infiniteTime), std::numeric_limits<std::int64_t>::max());
}

TEST(RecordingTrim, FilmstripLabelsAndNames) {
  EXPECT_EQ(RecordingTrim::filmstripTimes(10, 10),
            (std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}));
  // Each time is the middle of an equal slice: two slices of 1.5 s have their middles at 0.75 and
  // 2.25.
  EXPECT_EQ(RecordingTrim::filmstripTimes(3, 2), (std::vector<double>{0.75, 2.25}));
  EXPECT_TRUE(RecordingTrim::filmstripTimes(10, 0).empty());
  EXPECT_TRUE(RecordingTrim::filmstripTimes(0, 10).empty());
  EXPECT_TRUE(RecordingTrim::filmstripTimes(undefinedTime, 10).empty());

  struct Case {
    double seconds;
    const char* label;
  };
  // Rounding to tenths comes before the split into minutes; otherwise 59.96 would read "0:60.0".
  // Minutes run on past 59 with no hours, so 3725.44 is 62 minutes and 5.4 seconds.
  const Case cases[] = {{65.25, "1:05.3"}, {0.04, "0:00.0"}, {600, "10:00.0"}, {3725.44, "62:05.4"},
                        {-2, "0:00.0"},    {infiniteTime, "0:00.0"},  {undefinedTime, "0:00.0"},  {59.96, "1:00.0"}};
  for (const auto& c : cases) EXPECT_EQ(RecordingTrim::label(c.seconds), c.label) << c.seconds;

  EXPECT_EQ(RecordingTrim::trimmedBaseName("/home/me/Videos/Recording 2.mp4"), "Recording 2 trimmed");
  // Just the last extension is dropped, so dots within the name survive.
  EXPECT_EQ(RecordingTrim::trimmedBaseName("/home/me/Videos/demo.v2.mov"), "demo.v2 trimmed");
}

}  // namespace
}  // namespace pictrove
