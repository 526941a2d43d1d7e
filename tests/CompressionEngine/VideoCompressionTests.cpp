/*
 * Checks video compression from inspection to the finished file, mostly on real clips. A clip made
 * by ffmpeg is inspected, compressed into a temporary folder and read back with ffprobe, so the
 * engine's claims are held against another program's. Further tests feed it broken input, cancel
 * it midway or make its writes fail, then look for leftover files. The retry tests swap the
 * encoder for a function that writes files of set sizes, which lets them steer each attempt
 * without encoding.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <cstdlib>
#include <stop_token>

#include "CompressionEngine/Core/CompressionPlanner.h"
#include "CompressionEngine/Media/FileSize.h"
#include "CompressionEngine/Media/MetadataReader.h"
#include "CompressionEngine/Media/VideoCompressor.h"
#include "CompressionEngine/Media/VideoInspector.h"
#include "tests/CompressionEngine/MediaProbe.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove::engine {
namespace {

namespace fs = std::filesystem;

// Short, small clips made once for the whole suite.
class VideoCompression : public ::testing::Test {
 protected:
  // Maps a name to its recipe and returns the path of the clip. A clip that exists is returned as
  // it is, so a changed recipe needs the old file removed first. An unknown name fails the test
  // and gives an empty path.
  static fs::path fixture(const std::string& name) {
    // Four seconds with 48 kHz stereo sound at high quality, so there is room to shrink it. The
    // date and the place are read back by the metadata tests.
    if (name == "motion.mp4")
      return sharedFixture(name, {"-f", "lavfi", "-i", "testsrc2=s=960x540:r=30", "-f", "lavfi", "-i",
                                  "sine=f=330:r=48000", "-ac", "2", "-t", "4", "-c:v", "libx264", "-crf", "12", "-c:a",
                                  "aac", "-b:a", "192k", "-metadata", "creation_time=2024-05-01T10:00:00Z", "-metadata",
                                  "location=+48.8577+002.2950/"});
    // Fourteen seconds, long enough for a trim from 5 to 12 to lie inside it.
    if (name == "long.mp4")
      return sharedFixture(name, {"-f", "lavfi", "-i", "testsrc=s=160x120:r=15", "-f", "lavfi", "-i",
                                  "sine=r=44100", "-t", "14", "-c:v", "libx264", "-c:a", "aac"});
    // Left half red, right half blue; then shown turned by a quarter.
    if (name == "flat.mp4")
      return sharedFixture(name, {"-f", "lavfi", "-i",
                                  "color=c=red:s=160x120:r=10[l];color=c=blue:s=160x120:r=10[r];[l][r]hstack", "-t",
                                  "1", "-c:v", "libx264"});
    // Ten-bit HEVC tagged as BT.2020 with the PQ curve, which the inspector must recognise as HDR.
    if (name == "pq.mp4")
      return sharedFixture(name, {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=15", "-t", "1", "-vf",
                                  "format=yuv420p10le", "-c:v", "libx265", "-x265-params", "log-level=error",
                                  "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"});
    // A screen recording's kind of picture: a line of text scrolling up a
    // page, 12 s, about 120 KB.
    if (name == "screen.mp4")
      return sharedFixture(name, {"-f", "lavfi", "-i", "color=c=white:s=564x300:r=30", "-t", "12", "-vf",
                                  "drawgrid=w=94:h=20:t=1:c=gray@0.4,drawtext=fontfile=/usr/share/fonts/truetype/"
                                  "dejavu/DejaVuSans.ttf:fontsize=14:fontcolor=black:x=30:y=h-mod(t*40\\,h+40):"
                                  "text='The build notes for Tuesday, and what is left to do'",
                                  "-c:v", "libx264", "-crf", "20"});
    // Copies the coded 320 x 120 frames and adds a turn, so players show 120 x 320. Asking for
    // this clip makes flat.mp4 first if needed.
    if (name == "turned.mp4")
      return sharedFixture(name, {"-i", fixture("flat.mp4").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    ADD_FAILURE() << "no fixture " << name;
    return {};
  }

  static InspectedVideo inspected(const fs::path& file) {
    auto outcome = VideoInspector::inspect(file);
    if (auto* failure = std::get_if<EngineFailure>(&outcome)) ADD_FAILURE() << failure->message();
    // ADD_FAILURE doesn't return; after a failure std::get throws here, which ends the test.
    return std::get<InspectedVideo>(outcome);
  }

  static CompressionSettings sizeTarget(std::int64_t bytes, VideoCodec codec = VideoCodec::h264) {
    CompressionSettings s;
    s.goal = SizeGoal::maximum(bytes);
    s.codec = codec;
    return s;
  }

  // Splits the wanted path into the folder and the name that the compressor takes separately. The
  // source is inspected anew on each call.
  static Outcome<CompressionResult> compress(const fs::path& source, const CompressionSettings& settings,
                                             const fs::path& into, std::optional<TrimRange> trim = std::nullopt,
                                             std::function<void(CompressionProgress)> progress = {},
                                             std::stop_token stop = {}) {
    return VideoCompressor::compress(inspected(source), settings, trim, into.parent_path(), into.filename().string(),
                                     progress, std::move(stop));
  }

  TemporaryFolder out_;
};

TEST_F(VideoCompression, InspectorAgreesWithFfprobe) {
  for (const char* name : {"motion.mp4", "long.mp4", "turned.mp4"}) {
    SCOPED_TRACE(name);
    InspectedVideo video = inspected(fixture(name));
    Json probed = probe(fixture(name));
    Json stream = streamOf(probed, "video");
    bool turned = std::string(name) == "turned.mp4";
    // ffprobe reports the coded size, the inspector the shown one, so width and height swap for
    // the turned clip.
    EXPECT_EQ(video.info.width, turned ? stream["height"].get<int>() : stream["width"].get<int>());
    EXPECT_EQ(video.info.height, turned ? stream["width"].get<int>() : stream["height"].get<int>());
    EXPECT_NEAR(video.info.duration, std::stod(probed["format"]["duration"].get<std::string>()), 1e-3);
    // The rate comes as a fraction such as 30/1 and is divided out on both sides of the slash.
    std::string rate = stream["avg_frame_rate"];
    EXPECT_NEAR(video.info.frameRate, std::stod(rate.substr(0, rate.find('/'))) /
                                          std::stod(rate.substr(rate.find('/') + 1)), 1e-6);
    EXPECT_EQ(video.info.videoBitrate.value_or(0), std::stod(stream["bit_rate"].get<std::string>()));
    EXPECT_EQ(video.info.fileBytes, fs::file_size(fixture(name)));
    EXPECT_EQ(video.codecName, "H.264");
    Json sound = streamOf(probed, "audio");
    EXPECT_EQ(video.info.audio.has_value(), !sound.empty());
    if (video.info.audio) {
      EXPECT_EQ(video.info.audio->channels, sound["channels"].get<int>());
    }
    EXPECT_EQ(video.info.dynamicRange, DynamicRange::sdr);
  }
}

TEST_F(VideoCompression, WritesTheSizePlanAsFfprobeReadsIt) {
  fs::path out = out_.path() / "out.mp4";
  auto outcome = compress(fixture("motion.mp4"), sizeTarget(600000), out);
  // The message is streamed just when the assertion fails, so std::get finds an EngineFailure
  // there.
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome)) << std::get<EngineFailure>(outcome).message();
  const CompressionResult& result = std::get<CompressionResult>(outcome);
  EXPECT_EQ(result.url, out);
  EXPECT_EQ(result.bytes, std::int64_t(fs::file_size(out)));

  Json probed = probe(out);
  Json video = streamOf(probed, "video");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["profile"], "High");
  EXPECT_EQ(video["width"], result.plan.width);
  EXPECT_EQ(video["height"], result.plan.height);
  EXPECT_EQ(video["avg_frame_rate"], "30/1");
  EXPECT_EQ(video["color_primaries"], "bt709");
  EXPECT_EQ(video["color_transfer"], "bt709");
  EXPECT_EQ(video["color_space"], "bt709");
  Json audio = streamOf(probed, "audio");
  EXPECT_EQ(audio["codec_name"], "aac");
  // The source has 48,000 Hz; the output is brought to 44,100.
  EXPECT_EQ(audio["sample_rate"], "44100");
  EXPECT_EQ(probed["format"]["tags"].value("creation_time", ""), "2024-05-01T10:00:00.000000Z");
  // The source carries a place, and these settings didn't ask to keep it.
  EXPECT_FALSE(probed["format"]["tags"].contains("location"));

  // CABAC, as the bit stream itself says.
  ProgramRun trace = runProgram("/usr/bin/ffmpeg", {"-v", "trace", "-nostdin", "-i", out.string(), "-c:v", "copy",
                                                    "-bsf:v", "trace_headers", "-an", "-f", "null", "-"});
  // ffmpeg writes its trace to standard error, so that is where the flag is looked for.
  EXPECT_TRUE(std::regex_search(trace.err, std::regex(R"(entropy_coding_mode_flag\s+1 = 1)")))
      << "no CABAC flag in the picture parameter set";

  std::vector<double> keys = keyFrameTimes(out);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 0);
  // The end of the clip counts as one more key frame, so the last gap is checked too. In this 4 s
  // clip, a single key frame at 0 would leave a gap of 4 and fail.
  keys.push_back(std::stod(probed["format"]["duration"].get<std::string>()));
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 2.0 + 1e-6);

  std::vector<std::string> boxes = topLevelBoxes(out);
  auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  // With the index ahead of the media data, a player can start before it has the whole file.
  EXPECT_LT(moov, mdat);
  // Readable and writable by the owner, and closed to everyone else.
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(VideoCompression, CarriesTheLocationOnlyWhenAsked) {
  CompressionSettings settings;
  settings.goal = SizeGoal::quality(QualityMode::smaller);
  settings.keepLocation = true;
  fs::path out = out_.path() / "kept.mp4";
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(compress(fixture("motion.mp4"), settings, out)));
  Json tags = probe(out)["format"]["tags"];
  EXPECT_EQ(tags.value("location", ""), "+48.8577+002.2950/");
  EXPECT_EQ(tags.value("creation_time", ""), "2024-05-01T10:00:00.000000Z");
}

TEST_F(VideoCompression, ReadsTheVideosOwnFacts) {
  MediaMetadata metadata = MetadataReader::video(fixture("motion.mp4"));
  ASSERT_TRUE(metadata.capture);
  EXPECT_EQ(metadata.capture->captureDate, Iso8601::parse("2024-05-01T10:00:00Z"));
  ASSERT_TRUE(metadata.place);
  EXPECT_DOUBLE_EQ(metadata.place->latitude, 48.8577);
  EXPECT_DOUBLE_EQ(metadata.place->longitude, 2.295);
  // A file that isn't there gives empty metadata, not an error.
  EXPECT_EQ(MetadataReader::video(out_.path() / "missing.mp4"), MediaMetadata{});
}

TEST_F(VideoCompression, HevcIsMainAndTaggedForApplePlayers) {
  CompressionSettings settings;
  settings.goal = SizeGoal::quality(QualityMode::smaller);
  settings.codec = VideoCodec::hevc;
  fs::path out = out_.path() / "hevc.mp4";
  // Two seconds are enough to check the tags and keep the HEVC encode short.
  auto outcome = compress(fixture("long.mp4"), settings, out, TrimRange{0, 2});
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome)) << std::get<EngineFailure>(outcome).message();
  Json video = streamOf(probe(out), "video");
  EXPECT_EQ(video["codec_name"], "hevc");
  EXPECT_EQ(video["profile"], "Main");
  // Apple players expect hvc1; ffmpeg's own default is hev1. The inspector names the first HEVC,
  // while the HDR test below gets just Video for the second.
  EXPECT_EQ(video["codec_tag_string"], "hvc1");
  EXPECT_EQ(inspected(out).codecName, "HEVC");
}

TEST_F(VideoCompression, HdrIsToneMappedForSdrAndKeptForHevc) {
  InspectedVideo source = inspected(fixture("pq.mp4"));
  EXPECT_EQ(source.info.dynamicRange, DynamicRange::hdr);
  EXPECT_EQ(source.color, (ColorTags{"ITU_R_2020", "SMPTE_ST_2084_PQ", "ITU_R_2020"}));
  EXPECT_EQ(source.codecName, "Video") << "ffmpeg tags HEVC hev1";

  CompressionSettings sdr;
  sdr.goal = SizeGoal::quality(QualityMode::smaller);
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(compress(fixture("pq.mp4"), sdr, out_.path() / "sdr.mp4")));
  Json video = streamOf(probe(out_.path() / "sdr.mp4"), "video");
  // The source has ten bits a sample; the SDR output must come down to eight, with its colour tags
  // changed to match.
  EXPECT_EQ(video["pix_fmt"], "yuv420p");
  EXPECT_EQ(video["color_transfer"], "bt709");
  EXPECT_EQ(video["color_primaries"], "bt709");

  // Starts from the SDR settings and changes two things: the codec and the wish to keep HDR. Main
  // 10 is the HEVC profile with room for ten bits.
  CompressionSettings hdr = sdr;
  hdr.codec = VideoCodec::hevc;
  hdr.keepHDR = true;
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(compress(fixture("pq.mp4"), hdr, out_.path() / "hdr.mp4")));
  video = streamOf(probe(out_.path() / "hdr.mp4"), "video");
  EXPECT_EQ(video["profile"], "Main 10");
  EXPECT_EQ(video["color_transfer"], "smpte2084");
  EXPECT_EQ(video["color_primaries"], "bt2020");
}

TEST_F(VideoCompression, TurnsAQuarterTurnedClipUpright) {
  fs::path out = out_.path() / "upright.mp4";
  CompressionSettings settings;
  settings.goal = SizeGoal::quality(QualityMode::better);
  auto outcome = compress(fixture("turned.mp4"), settings, out);
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
  Json video = streamOf(probe(out), "video");
  EXPECT_EQ(video["width"], 120);
  EXPECT_EQ(video["height"], 320);
  // The pixels themselves are turned now, so a turn left in the side data would rotate the picture
  // twice.
  EXPECT_FALSE(video.contains("side_data_list"));
  // Our upright frame matches ffmpeg's own turn of the source, colour by colour.
  std::string ours = firstFrameRgb(out, 12, 32), theirs = firstFrameRgb(fixture("turned.mp4"), 12, 32);
  ASSERT_EQ(ours.size(), theirs.size());
  // 12 x 32 pixels with three bytes each, 1,152 in all; an empty frame on both sides would
  // otherwise pass.
  ASSERT_EQ(ours.size(), 12u * 32 * 3);
  // A difference of 40 out of 255 allows for lossy coding and colour conversion. Red and blue
  // changing places would be far beyond it.
  for (std::size_t i = 0; i < ours.size(); ++i)
    ASSERT_NEAR(static_cast<unsigned char>(ours[i]), static_cast<unsigned char>(theirs[i]), 40) << "byte " << i;
}

TEST_F(VideoCompression, TrimsFiveToTwelveSecondsToSeven) {
  fs::path out = out_.path() / "trim.mp4";
  CompressionSettings settings;
  settings.goal = SizeGoal::quality(QualityMode::smaller);
  std::vector<double> fractions;
  auto outcome = compress(fixture("long.mp4"), settings, out, TrimRange{5, 12},
                          [&](CompressionProgress p) { fractions.push_back(p.fraction); });
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
  Json probed = probe(out);
  // A tenth of a second leaves room for whole frames of video and whole packets of sound at the
  // cut.
  EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 7.0, 0.1);
  EXPECT_NEAR(std::stod(streamOf(probed, "video")["duration"].get<std::string>()), 7.0, 0.1);
  ASSERT_FALSE(fractions.empty());
  EXPECT_EQ(fractions.front(), 0);
  EXPECT_EQ(fractions.back(), 1);
  // Progress must run from 0 to 1 and never step back; equal neighbours are fine.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST_F(VideoCompression, TargetsAreMetWithinOneRetry) {
  InspectedVideo source = inspected(fixture("motion.mp4"));
  for (std::int64_t target : {250000, 500000, 900000}) {
    SCOPED_TRACE(target);
    int phases = 0;
    auto outcome = VideoCompressor::compress(source, sizeTarget(target), std::nullopt, out_.path(),
                                             std::to_string(target) + ".mp4", [&](CompressionProgress p) {
                                               // Counts the reports of the retry phase, which must
                                               // appear exactly when a second encode took place.
                                               if (p.phase == CompressionProgress::Phase::retryingSmaller) ++phases;
                                             });
    ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
    const CompressionResult& result = std::get<CompressionResult>(outcome);
    double ratio = double(result.bytes) / double(target);
    std::printf("target %lld: %lld bytes, ratio %.3f, %d encode(s)\n", (long long)target, (long long)result.bytes,
                ratio, result.attempts);
    EXPECT_LE(result.attempts, 2);
    EXPECT_EQ(phases > 0, result.attempts == 2);
    EXPECT_EQ(result.metLimit(), true);
    // Meeting the limit isn't enough, since a tiny file would do that too. For 500,000 bytes the
    // output must be larger than 350,000.
    EXPECT_GT(ratio, 0.7);
  }
}

TEST_F(VideoCompression, ATargetUnderTheMinimumGivesTheSmallestPlan) {
  InspectedVideo source = inspected(fixture("motion.mp4"));
  // 20,000 bytes over 4 seconds is 40 kb/s for picture and sound together, well under the video
  // floor of 120 kb/s.
  auto outcome = VideoCompressor::compress(source, sizeTarget(20000), std::nullopt, out_.path(), "small.mp4", {});
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
  const CompressionResult& result = std::get<CompressionResult>(outcome);
  // A goal out of reach still gives a file: the plan says tooSmall and sits at the lowest bitrate
  // and a height of 240, and the result admits the missed limit.
  EXPECT_EQ(result.plan.outcome.kind, PlanOutcome::Kind::tooSmall);
  EXPECT_EQ(result.plan.videoBitrate, CompressionPlanner::minimumVideoBitrate);
  EXPECT_EQ(result.plan.height, 240);
  EXPECT_EQ(result.metLimit(), false);
}

// A goal under the lowest single-pass plan that a two-pass encode can reach
// (ffmpeg's own two-pass shows it can) is reached, and the pass notes go.
TEST_F(VideoCompression, ASmallGoalATwoPassCanReachIsReached) {
  const fs::path source = fixture("screen.mp4");
  constexpr std::int64_t goal = 100000;
  // 120 kb/s over 12 s is 180 KB: the planner's floor can't get there.
  ASSERT_GT(CompressionPlanner::minimumBytes(inspected(source).info, false), goal);

  const fs::path& f = out_.path();
  fs::create_directories(f / "ffmpeg");
  // Spends 80 percent of the goal: 100,000 x 8 bits x 0.8 over 12 seconds is 53,333 bit/s. The
  // rest is left for the container and for overshoot.
  const std::string rate = std::to_string(goal * 8 * 8 / 10 / 12);
  // The first pass leaves its notes in the log and its picture output is thrown away; the second
  // reads the same log, so the order matters.
  for (const char* pass : {"1", "2"})
    ASSERT_TRUE(makeWithFfmpeg({"-i", source.string(), "-c:v", "libx264", "-b:v", rate, "-pass", pass,
                                "-passlogfile", (f / "ffmpeg" / "log").string(), "-f", "mp4",
                                std::string(pass) == "1" ? "/dev/null" : (f / "ffmpeg" / "two-pass.mp4").string()}));
  // Proves the goal can be reached before the engine is blamed for missing it.
  ASSERT_LE(std::int64_t(fs::file_size(f / "ffmpeg" / "two-pass.mp4")), goal) << "ffmpeg's two-pass missed it too";

  // A temporary folder of its own shows whether the two-pass notes are cleared away afterwards.
  fs::path privateTemporary = f / "tmp";
  fs::create_directories(privateTemporary);
  std::string oldTemporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", privateTemporary.c_str(), 1);
  std::vector<CompressionProgress> reports;
  auto outcome = compress(source, sizeTarget(goal), f / "ours.mp4", std::nullopt,
                          [&](CompressionProgress p) { reports.push_back(p); });
  // Restored before the assertions, because a failed ASSERT returns at once and would leave later
  // tests with this folder.
  if (oldTemporary.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", oldTemporary.c_str(), 1);

  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome)) << std::get<EngineFailure>(outcome).message();
  const CompressionResult& result = std::get<CompressionResult>(outcome);
  EXPECT_EQ(result.metLimit(), true) << result.bytes << " bytes";
  EXPECT_EQ(result.bytes, std::int64_t(fs::file_size(f / "ours.mp4")));
  EXPECT_LE(std::int64_t(fs::file_size(f / "ours.mp4")), goal);
  // The planner's floor doesn't bind the two-pass encode, which has to go below it to fit.
  EXPECT_LT(result.plan.videoBitrate, CompressionPlanner::minimumVideoBitrate);
  Json probed = probe(f / "ours.mp4");
  EXPECT_EQ(streamOf(probed, "video")["codec_name"], "h264");
  EXPECT_EQ(streamOf(probed, "video")["width"], result.plan.width);
  EXPECT_NEAR(std::stod(probed["format"].value("duration", "0")), 12.0, 0.2);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().phase, CompressionProgress::Phase::retryingSmaller);
  EXPECT_EQ(reports.back().fraction, 1);
  EXPECT_TRUE(fs::is_empty(privateTemporary)) << "the pass notes were left";
  // The three entries are the ffmpeg folder, tmp and ours.mp4.
  EXPECT_EQ(std::distance(fs::directory_iterator(f), fs::directory_iterator()), 3) << "a file was left beside ours";
}

// One input that must be refused. The ffmpeg words leave out the output path, which the loop adds.
struct BadInput {
  const char* name;
  std::vector<std::string> ffmpeg;  // empty: written by the test
  // One of these codes is enough, since a damaged file may fail at inspection or later, during the
  // encode.
  std::vector<MediaError::Code> expected;
};

TEST_F(VideoCompression, BadInputsFailWithTheirSentenceAndStayUnchanged) {
  const fs::path& f = out_.path();
  std::ofstream(f / "empty.mp4").close();
  std::ofstream(f / "text.mp4") << "Not a video at all, just a few words.\n";
  std::string whole = slurp(fixture("long.mp4"));
  // ffmpeg puts the index at the end by default, so the first half of this file has lost it.
  std::ofstream(f / "cut.mp4", std::ios::binary) << whole.substr(0, whole.size() / 2);
  // With faststart the index comes first. Half of this file can still be opened, but it promises
  // frames that are no longer there.
  ASSERT_TRUE(makeWithFfmpeg({"-i", fixture("long.mp4").string(), "-c", "copy", "-movflags", "+faststart",
                              (f / "fast.mp4").string()}));
  std::string fast = slurp(f / "fast.mp4");
  std::ofstream(f / "fastcut.mp4", std::ios::binary) << fast.substr(0, fast.size() / 2);
  using Code = MediaError::Code;
  // Besides the damaged files, the table holds sound alone, sound with cover art, an encrypted
  // clip and a very wide one. Cover art is stored as a video stream but must not count as a video
  // track.
  const BadInput cases[] = {
      {"empty.mp4", {}, {Code::unreadable}},
      {"text.mp4", {}, {Code::unreadable}},
      {"cut.mp4", {}, {Code::unreadable, Code::encodingFailed}},
      {"fastcut.mp4", {}, {Code::unreadable, Code::encodingFailed}},
      {"sound.m4a", {"-f", "lavfi", "-i", "sine=r=44100", "-t", "1", "-c:a", "aac"}, {Code::noVideoTrack}},
      {"cover.m4a",
       {"-f", "lavfi", "-i", "sine=r=44100", "-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1", "-t", "1",
        "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "png", "-disposition:v:0", "attached_pic"},
       {Code::noVideoTrack}},
      {"locked.mp4",
       {"-i", fixture("flat.mp4").string(), "-c", "copy", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key",
        "76a6c65c5ea762046bd749a2e632ccbb", "-encryption_kid", "a7e61c373e219033c21091fa607bf3b8"},
       {Code::protectedContent}},
      {"wide.mov", {"-f", "lavfi", "-i", "color=c=blue:s=17000x16:r=5", "-t", "0.4", "-c:v", "png"},
       {Code::encodingFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path source = f / c.name;
    if (!c.ffmpeg.empty()) {
      std::vector<std::string> words = c.ffmpeg;
      words.push_back(source.string());
      ASSERT_TRUE(makeWithFfmpeg(words));
    }
    std::string before = slurp(source);
    // A placeholder, replaced by one of the branches below. Failures from the inspector and from
    // the compressor are then checked in the same way.
    Outcome<CompressionResult> outcome = EngineFailure(MediaError{});
    auto video = VideoInspector::inspect(source);
    if (auto* failure = std::get_if<EngineFailure>(&video))
      outcome = *failure;
    else
      outcome = VideoCompressor::compress(std::get<InspectedVideo>(video), sizeTarget(400000), std::nullopt,
                                          f / "out", std::string(c.name) + ".out.mp4", {});
    ASSERT_TRUE(std::holds_alternative<EngineFailure>(outcome)) << "a result for a bad input";
    const EngineFailure& failure = std::get<EngineFailure>(outcome);
    ASSERT_EQ(failure.kind, EngineFailure::Kind::media) << failure.message();
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), failure.media.code), c.expected.end())
        << failure.message();
    if (std::string(c.name) == "wide.mov") {
      EXPECT_EQ(failure.message(), "Compression stopped: this video size isn't supported by the encoder.");
    }
    // The source must keep its bytes, and the next check makes sure no output appeared under the
    // final name.
    EXPECT_EQ(slurp(source), before);
    EXPECT_FALSE(fs::exists(f / "out" / (std::string(c.name) + ".out.mp4")));
  }
}

TEST_F(VideoCompression, ADotGetsTheSmallestEvenFrame) {
  const fs::path& f = out_.path();
  ASSERT_TRUE(makeWithFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=2x2:r=5,scale=1:1", "-t", "0.6", "-c:v", "png",
                              (f / "dot.mov").string()}));
  auto outcome = compress(f / "dot.mov", sizeTarget(400000), f / "dot.mp4");
  // Two endings are accepted for a 1 x 1 picture: an encoding failure, or a file of 2 x 2, the
  // smallest size with even sides.
  if (auto* failure = std::get_if<EngineFailure>(&outcome)) {
    EXPECT_EQ(failure->media.code, MediaError::Code::encodingFailed);
    return;
  }
  Json video = streamOf(probe(f / "dot.mp4"), "video");
  EXPECT_EQ(video["width"], 2);
  EXPECT_EQ(video["height"], 2);
}

TEST_F(VideoCompression, RefusesNamesThatLeaveTheFolder) {
  InspectedVideo source = inspected(fixture("flat.mp4"));
  // An empty name, the two dot names and names with a slash would not be a plain file in the
  // folder.
  for (const char* name : {"", ".", "..", "a/b.mp4", "../up.mp4"}) {
    SCOPED_TRACE(name);
    auto outcome = VideoCompressor::compress(source, sizeTarget(400000), std::nullopt, out_.path() / "never", name, {});
    ASSERT_TRUE(std::holds_alternative<EngineFailure>(outcome));
    // Even the output folder must not exist, so the name has to be refused before anything is
    // created.
    EXPECT_FALSE(fs::exists(out_.path() / "never"));
  }
}

TEST_F(VideoCompression, CancellingMidEncodeKeepsTheEarlierFile) {
  fs::path out = out_.path() / "kept.mp4";
  // Something must already stand at the final name to show that a cancelled encode doesn't touch
  // it.
  std::ofstream(out) << "the earlier file";
  fs::path privateTemporary = out_.path() / "tmp";
  fs::create_directories(privateTemporary);
  std::string oldTemporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", privateTemporary.c_str(), 1);
  std::stop_source stop;
  auto outcome = compress(fixture("motion.mp4"), sizeTarget(600000), out, std::nullopt,
                          [&](CompressionProgress p) {
                            // The stop comes from inside the progress callback, once the encode is
                            // past 30 percent and so under way.
                            if (p.fraction > 0.3) stop.request_stop();
                          },
                          stop.get_token());
  if (oldTemporary.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", oldTemporary.c_str(), 1);
  ASSERT_TRUE(std::holds_alternative<EngineFailure>(outcome));
  EXPECT_TRUE(std::get<EngineFailure>(outcome).isCancelled());
  EXPECT_EQ(slurp(out), "the earlier file");
  // The two entries are the earlier file and tmp; a partly written output would make a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.path()), fs::directory_iterator()), 2) << "a file was left";
  EXPECT_TRUE(fs::is_empty(privateTemporary));
}

TEST_F(VideoCompression, AWriteFailingMidEncodeIsAnEncodingFailure) {
  fs::path out = out_.path() / "limited.mp4";
  std::ofstream(out) << "the earlier file";
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Going past the file size limit raises SIGXFSZ, which would end the test process. With the
  // signal ignored, the write itself fails and the engine can report it.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  // Lowers the soft limit alone, so it can be raised again below. 100,000 bytes is far less than
  // the 900,000 aimed for, so the write fails partway.
  limited.rlim_cur = 100000;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto outcome = compress(fixture("motion.mp4"), sizeTarget(900000), out);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // The limit and the signal belong to the whole process, so both are put back before an assertion
  // can return.
  std::signal(SIGXFSZ, previous);
  ASSERT_TRUE(std::holds_alternative<EngineFailure>(outcome));
  EXPECT_EQ(std::get<EngineFailure>(outcome).media.code, MediaError::Code::encodingFailed)
      << std::get<EngineFailure>(outcome).message();
  EXPECT_EQ(slurp(out), "the earlier file");
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.path()), fs::directory_iterator()), 1);
}

// The retry logic over a stand-in encoder that writes files of chosen sizes.
class RetryingCompressor : public ::testing::Test {
 protected:
  InspectedVideo source() {
    InspectedVideo video;
    video.url = "/nonexistent/source.mp4";
    video.info.duration = 60;
    video.info.width = 1920;
    video.info.height = 1080;
    video.info.frameRate = 30;
    video.info.audio = AudioSourceInfo{2, 128000};
    return video;
  }
  CompressionSettings settings() {
    CompressionSettings s;
    s.goal = SizeGoal::maximum(25000000);
    return s;
  }
  // Acts as a successful encode by leaving a file of the given size at the job's destination. The
  // file is created and closed first because resize_file needs it to exist.
  static Outcome<std::monostate> write(const Transcoder::Job& job, std::int64_t bytes) {
    // Sparse: the size is all the compressor reads.
    std::ofstream(job.destination, std::ios::binary).close();
    fs::resize_file(job.destination, std::uintmax_t(bytes));
    return std::monostate{};
  }
  TemporaryFolder folder_;
};

TEST_F(RetryingCompressor, AFailedRetryHandsBackTheFirstOutput) {
  int calls = 0;
  // The return type is spelled out because the two branches return different types.
  VideoCompressor::Encoder encoder = [&](const Transcoder::Job& job) -> Outcome<std::monostate> {
    // 27,000,000 bytes is over the 25,000,000 asked for, which is what brings on the second call.
    if (++calls == 1) return write(job, 27000000);
    return EngineFailure(MediaError::encodingFailed("unknown error."));
  };
  auto outcome = VideoCompressor::compress(encoder, source(), settings(), std::nullopt, folder_.path(), "out.mp4", {}, {});
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
  const CompressionResult& result = std::get<CompressionResult>(outcome);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(result.bytes, 27000000);
  // The failed retry counts as an attempt, though the bytes and the file are those of the first.
  EXPECT_EQ(result.attempts, 2);
  EXPECT_EQ(result.metLimit(), false);
  EXPECT_EQ(fs::file_size(folder_.path() / "out.mp4"), 27000000u);
}

TEST_F(RetryingCompressor, CancellingTheRetryKeepsTheFirstOutputWhole) {
  std::stop_source stop;
  int calls = 0;
  VideoCompressor::Encoder encoder = [&](const Transcoder::Job& job) -> Outcome<std::monostate> {
    if (++calls == 1) return write(job, 27000000);
    // Stops during the second encode, when the first output is already complete.
    stop.request_stop();
    return EngineFailure::cancelled();
  };
  std::vector<CompressionProgress::Phase> phases;
  auto outcome = VideoCompressor::compress(encoder, source(), settings(), std::nullopt, folder_.path(), "out.mp4",
                                           [&](CompressionProgress p) { phases.push_back(p.phase); }, stop.get_token());
  ASSERT_TRUE(std::holds_alternative<EngineFailure>(outcome));
  EXPECT_TRUE(std::get<EngineFailure>(outcome).isCancelled());
  EXPECT_EQ(calls, 2);
  // Unlike a failed retry, a cancelled one is reported as cancelled, yet the first output stays in
  // place at its full size.
  EXPECT_EQ(fs::file_size(folder_.path() / "out.mp4"), 27000000u);
}

TEST_F(RetryingCompressor, AQualityTargetEncodesOnce) {
  int calls = 0;
  VideoCompressor::Encoder encoder = [&](const Transcoder::Job& job) {
    ++calls;
    return write(job, 5000);
  };
  CompressionSettings s = settings();
  // A quality goal sets no byte limit, so there is nothing to miss and no reason for a second
  // encode.
  s.goal = SizeGoal::quality(QualityMode::balanced);
  auto outcome = VideoCompressor::compress(encoder, source(), s, std::nullopt, folder_.path(), "q.mp4", {}, {});
  ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(std::get<CompressionResult>(outcome).metLimit());
}

// A target the floor can't reach gets one two-pass encode, at a lower rate;
// when that fails the earlier output is handed back whole.
TEST_F(RetryingCompressor, AMissedTargetGetsOneTwoPassEncode) {
  InspectedVideo terminal = source();
  terminal.info.duration = 32;
  terminal.info.width = 564;
  terminal.info.height = 300;
  terminal.info.audio.reset();
  CompressionSettings s = settings();
  // 150,000 bytes over 32 seconds is 37.5 kb/s. The floor of 120 kb/s needs about 480,000 bytes,
  // close to the 484,000 the first encode writes below.
  s.goal = SizeGoal::maximum(150000);
  for (bool secondFails : {false, true}) {
    SCOPED_TRACE(secondFails);
    // A fresh list for each round, since the encoder tells the first job from the second by its
    // length.
    std::vector<Transcoder::Job> jobs;
    VideoCompressor::Encoder encoder = [&](const Transcoder::Job& job) -> Outcome<std::monostate> {
      jobs.push_back(job);
      if (jobs.size() == 1) return write(job, 484000);
      if (secondFails) return EngineFailure(MediaError::encodingFailed("unknown error."));
      // Under the 150,000 asked for, so the second output replaces the first.
      return write(job, 141000);
    };
    auto outcome = VideoCompressor::compress(encoder, terminal, s, std::nullopt, folder_.path(), "t.mp4", {}, {});
    ASSERT_TRUE(std::holds_alternative<CompressionResult>(outcome));
    const CompressionResult& result = std::get<CompressionResult>(outcome);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_FALSE(jobs[0].twoPass);
    EXPECT_TRUE(jobs[1].twoPass);
    EXPECT_LT(jobs[1].plan.videoBitrate, jobs[0].plan.videoBitrate);
    EXPECT_EQ(result.attempts, 2);
    EXPECT_EQ(result.bytes, secondFails ? 484000 : 141000);
    EXPECT_EQ(result.metLimit(), !secondFails);
    // The plan handed back must belong to the file that was kept, not to the last one tried.
    EXPECT_EQ(result.plan.videoBitrate, (secondFails ? jobs[0] : jobs[1]).plan.videoBitrate);
  }
}

TEST(VideoCompressorSpace, NeedsHalfAgainAndFiftyMegabytes) {
  CompressionPlan plan;
  plan.estimatedBytes = 20000000;
  // Half again on 20,000,000 plus 50,000,000 makes 80,000,000 needed. With 60,000,000 free, the
  // error names the missing 20,000,000; exactly 80,000,000 is enough.
  EXPECT_EQ(VideoCompressor::ensureSpace(60000000, plan), MediaError::notEnoughSpace(20000000));
  EXPECT_FALSE(VideoCompressor::ensureSpace(80000000, plan));
}

}  // namespace
}  // namespace pictrove::engine
