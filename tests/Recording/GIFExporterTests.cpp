/*
 * Tests turning movies into GIFs, first the arithmetic of sizes, frame times, delays and options,
 * then whole exports. An export test makes its clip with ffmpeg in a temporary folder, runs the
 * exporter on it, and reads the GIF back with gifsicle or ffmpeg, so the exporter's own account is
 * not the only evidence. Failures are tested as well: a refused, failed or stopped export must
 * leave no file of its own behind. The programs are run by fixed paths under /usr/bin.
 */
#include <fstream>
#include <numeric>
#include <regex>
#include <stop_token>

#include <gtest/gtest.h>

#include "Core/Recording/GIFFrames.h"
#include "Recording/GIFExporter.h"
#include "tests/Recording/MovieSupport.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

using GIFExporter::Result;

// ffmpeg's test picture, `seconds` long at 30 fps.
void makeClip(const std::filesystem::path& file, int width, int height, double seconds,
              const std::vector<std::string>& extra = {}) {
  std::vector<std::string> words{"-v", "error", "-f", "lavfi", "-i",
                                 "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                                     ":rate=30:duration=" + std::to_string(seconds),
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  // The extra words go just before the output file, where ffmpeg takes them as options for the
  // output.
  words.insert(words.end(), extra.begin(), extra.end());
  words.push_back(file.string());
  ProgramRun run = runProgram("/usr/bin/ffmpeg", words);
  // A failed assertion returns from this helper only; the calling test goes on without its movie.
  ASSERT_EQ(run.status, 0) << run.err;
}

// What gifsicle reads back from a GIF.
struct GifInfo {
  // The fields keep these defaults when gifsicle's text lacks the matching words, so a missing
  // value shows up as a failed comparison and not as an exception.
  bool loopsForever = false;
  int frames = 0;
  std::string screen;
  std::vector<int> delays;  // centiseconds
};

GifInfo gifsicleInfo(const std::filesystem::path& gif) {
  ProgramRun run = runProgram("/usr/bin/gifsicle", {"--info", gif.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  GifInfo info;
  std::smatch m;
  // The optional s matches both "1 image" and "45 images".
  if (std::regex_search(run.out, m, std::regex(R"((\d+) images?)"))) info.frames = std::stoi(m[1]);
  if (std::regex_search(run.out, m, std::regex(R"(logical screen (\d+x\d+))"))) info.screen = m[1];
  info.loopsForever = run.out.find("loop forever") != std::string::npos;
  // The two groups are seconds and hundredths: "delay 0.07s" gives 0 * 100 + 7 = 7 centiseconds. A
  // frame printed without a delay adds no entry, so the list can be shorter than the frame count.
  const std::regex delay(R"(delay (\d+)\.(\d\d)s)");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), delay), end; it != end; ++it)
    info.delays.push_back(std::stoi((*it)[1]) * 100 + std::stoi((*it)[2]));
  return info;
}

// Exports without progress reports. An error is recorded as a test failure with its message, and
// the caller gets an empty Result, so its later checks still run.
Result exported(const std::filesystem::path& source, const std::filesystem::path& gif, GIFPreset preset) {
  auto outcome = GIFExporter::exportGIF(source, gif, preset, nullptr);
  if (auto* error = std::get_if<GIFExportError>(&outcome)) ADD_FAILURE() << error->message();
  return std::get_if<Result>(&outcome) ? std::get<Result>(outcome) : Result{};
}

TEST(GIFFrames, SizesTimesAndDelays) {
  struct Case {
    Size source;
    std::int64_t longSide;
    OutputSize expected;
  };
  // The long side is brought down to the limit and the other side follows, rounded to the nearest
  // pixel: 1080 * 1080 / 1920 = 607.5 becomes 608. A picture already within the limit keeps its
  // size, and neither side falls below 1.
  for (auto c : {Case{{1920, 1080}, 480, {480, 270}}, Case{{1920, 1080}, 720, {720, 405}},
                 Case{{1920, 1080}, 1080, {1080, 608}}, Case{{400, 300}, 1080, {400, 300}},
                 Case{{1080, 1920}, 480, {270, 480}}, Case{{0.4, 0}, 480, {1, 1}}})
    EXPECT_EQ(GIFFrames::outputSize(c.source, c.longSide), c.expected) << c.source.width << "x" << c.source.height;

  // The count is duration times rate, rounded down, and the times start at 0, so the last of 150
  // frames lies at 149 / 15 = 9.93 s, before the end. With 0.05 s the product is 0.75, yet one
  // frame at 0 remains, as it does for a negative duration.
  EXPECT_EQ(GIFFrames::frameTimes(10, 15).size(), 150u);
  EXPECT_DOUBLE_EQ(GIFFrames::frameTimes(10, 15)[149], 149.0 / 15);
  EXPECT_EQ(GIFFrames::frameTimes(3, 15).size(), 45u);
  EXPECT_EQ(GIFFrames::frameTimes(0.05, 15), std::vector<double>{0});
  EXPECT_EQ(GIFFrames::frameTimes(-1, 0.5), std::vector<double>{0});
  EXPECT_EQ(GIFFrames::frameTimes(2, 0.5).size(), 2u);  // a rate below 1 counts as 1

  // Whole centiseconds can't hold 1/15 s, so each frame's end is rounded up and the delay is the
  // distance between ends: 6.67, 13.33 and 20 become 7, 14 and 20, giving 7, 7, 6. The error never
  // adds up over a long GIF.
  EXPECT_EQ(GIFFrames::delays(6, 15), (std::vector<int>{7, 7, 6, 7, 7, 6}));
  EXPECT_EQ(GIFFrames::delays(3, 10), (std::vector<int>{10, 10, 10}));
  EXPECT_EQ(GIFFrames::delays(3, 12), (std::vector<int>{9, 8, 8}));
  std::vector<int> thirty = GIFFrames::delays(30, 29.97);
  EXPECT_EQ(std::accumulate(thirty.begin(), thirty.end(), 0), 101);  // 30 / 29.97 s, rounded up
}

TEST(GIFExporter, OptionsNeverAskMoreFramesThanTheMovieHas) {
  using GIFExporter::Options;
  // The movie's rate lowers the preset's 20 when it is smaller, as 12 is, but can't raise it. A
  // rate that is absent, below 1 or not a number is ignored, and the preset's own rate stands.
  EXPECT_EQ(GIFExporter::options(GIFPreset::large, 12), (Options{12, 1080}));
  EXPECT_EQ(GIFExporter::options(GIFPreset::large, 60), (Options{20, 1080}));
  EXPECT_EQ(GIFExporter::options(GIFPreset::large, std::nullopt), (Options{20, 1080}));
  EXPECT_EQ(GIFExporter::options(GIFPreset::large, 0.5), (Options{20, 1080}));
  EXPECT_EQ(GIFExporter::options(GIFPreset::large, std::nan("")), (Options{20, 1080}));
  EXPECT_EQ(GIFExporter::options(GIFPreset::small, 8), (Options{8, 480}));
}

TEST(GIFExporter, EachPresetSizesAFullHDClipAndLoopsForever) {
  TemporaryFolder folder;
  auto movie = folder.path() / "Demo.mp4";
  makeClip(movie, 1920, 1080, 0.4);
  struct Case {
    GIFPreset preset;
    std::string screen;
    int frames;
  };
  // The frame counts are 0.4 s times the presets' rates of 10, 15 and 20.
  for (auto c : {Case{GIFPreset::small, "480x270", 4}, Case{GIFPreset::medium, "720x405", 6},
                 Case{GIFPreset::large, "1080x608", 8}}) {
    // Each preset needs a file name of its own, because the exporter refuses a destination that
    // exists.
    auto gif = folder.path() / ("Demo " + std::string(toString(c.preset)) + ".gif");
    Result result = exported(movie, gif, c.preset);
    GifInfo info = gifsicleInfo(gif);
    EXPECT_TRUE(info.loopsForever);
    EXPECT_EQ(info.screen, c.screen);
    EXPECT_EQ(info.frames, c.frames);
    EXPECT_EQ(result.frameCount, c.frames);
    EXPECT_EQ(std::to_string(result.width) + "x" + std::to_string(result.height), c.screen);
    EXPECT_EQ(result.bytes, static_cast<std::int64_t>(std::filesystem::file_size(gif)));
    EXPECT_EQ(result.url, gif);
  }
}

TEST(GIFExporter, WritesFloorOfDurationTimesRateFramesWithDelaysAddingUp) {
  TemporaryFolder folder;
  auto movie = folder.path() / "small.mp4";
  makeClip(movie, 400, 300, 3);
  // The folder "nested" does not exist yet, so the export succeeds only if the exporter creates
  // it.
  auto gif = folder.path() / "nested" / "small medium.gif";
  std::vector<double> reported;
  auto outcome = GIFExporter::exportGIF(movie, gif, GIFPreset::medium, [&](double f) { reported.push_back(f); });
  // The message is evaluated only when the assertion fails, so std::get never asks a successful
  // outcome for an error.
  ASSERT_TRUE(std::holds_alternative<Result>(outcome)) << std::get<GIFExportError>(outcome).message();
  GifInfo info = gifsicleInfo(gif);
  EXPECT_EQ(info.frames, 45);
  EXPECT_EQ(info.screen, "400x300");  // never enlarged
  ASSERT_EQ(info.delays.size(), 45u);
  // 45 frames at 15 a second last 3 s, and the rounded delays must add up to exactly 300
  // centiseconds.
  EXPECT_EQ(std::accumulate(info.delays.begin(), info.delays.end(), 0), 300);
  EXPECT_EQ(std::vector<int>(info.delays.begin(), info.delays.begin() + 3), (std::vector<int>{7, 7, 6}));
  // Progress comes once for each frame, as the share of frames done, from 1/45 up to 1.
  ASSERT_EQ(reported.size(), 45u);
  EXPECT_DOUBLE_EQ(reported.front(), 1.0 / 45);
  EXPECT_DOUBLE_EQ(reported.back(), 1.0);
}

TEST(GIFExporter, ARotatedClipStaysUpright) {
  TemporaryFolder folder;
  auto plain = folder.path() / "plain.mp4";
  makeClip(plain, 1920, 1080, 0.2);
  auto rotated = folder.path() / "rotated.mp4";
  // Copying the stream leaves the stored pictures at 1920x1080 and adds only the rotation to the
  // metadata. The exporter has to apply it, which swaps the sides: 270x480 instead of 480x270.
  ASSERT_EQ(runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", plain.string(), "-c", "copy", "-metadata:s:v",
                                           "rotate=90", rotated.string()})
                .status,
            0);
  auto gif = folder.path() / "rotated.gif";
  Result result = exported(rotated, gif, GIFPreset::small);
  EXPECT_EQ(gifsicleInfo(gif).screen, "270x480");
  EXPECT_EQ(result.width, 270);
  EXPECT_EQ(result.height, 480);
}

TEST(GIFExporter, AVeryShortClipStillGivesOneFrame) {
  TemporaryFolder folder;
  auto movie = folder.path() / "short.mp4";
  // The 0.05 s asked for hold only 0.75 of a frame at the medium rate of 15.
  makeClip(movie, 320, 240, 0.05);
  auto gif = folder.path() / "short.gif";
  exported(movie, gif, GIFPreset::medium);
  EXPECT_EQ(gifsicleInfo(gif).frames, 1);
}

TEST(GIFExporter, RefusesAndFailsWithoutLeavingOrTouchingFiles) {
  TemporaryFolder folder;
  auto movie = folder.path() / "movie.mp4";
  makeClip(movie, 320, 240, 1);

  auto taken = folder.path() / "taken.gif";
  // The content is compared after the refusal, to show that the existing file was not overwritten.
  std::ofstream(taken) << "someone else's";
  auto refused = GIFExporter::exportGIF(movie, taken, GIFPreset::small, nullptr);
  EXPECT_EQ(std::get<GIFExportError>(refused).kind, GIFExportError::Kind::destinationExists);
  EXPECT_EQ(std::get<GIFExportError>(refused).message(), "A file with that name already exists.");
  EXPECT_EQ(slurp(taken), "someone else's");

  auto sound = folder.path() / "sound.m4a";
  // A file with a sound track alone opens as a movie but has no pictures, which must be told apart
  // from a file that can't be read.
  ASSERT_EQ(runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac",
                                           sound.string()})
                .status,
            0);
  auto noVideo = GIFExporter::exportGIF(sound, folder.path() / "sound.gif", GIFPreset::small, nullptr);
  EXPECT_EQ(std::get<GIFExportError>(noVideo).kind, GIFExportError::Kind::noVideo);
  EXPECT_EQ(std::get<GIFExportError>(noVideo).message(), "This recording has no video to turn into a GIF.");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "sound.gif"));

  auto text = folder.path() / "notes.txt";
  std::ofstream(text) << "no movie at all";
  auto notMovie = GIFExporter::exportGIF(text, folder.path() / "notes.gif", GIFPreset::small, nullptr);
  ASSERT_TRUE(std::holds_alternative<GIFExportError>(notMovie));
  // For a file that is no movie only the kind is fixed; the wording of the message is free as long
  // as there is some.
  EXPECT_EQ(std::get<GIFExportError>(notMovie).kind, GIFExportError::Kind::failed);
  EXPECT_FALSE(std::get<GIFExportError>(notMovie).message().empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "notes.gif"));
}

TEST(GIFExporter, StoppingHalfwayLeavesNoFile) {
  TemporaryFolder folder;
  auto movie = folder.path() / "movie.mp4";
  makeClip(movie, 320, 240, 2);
  auto gif = folder.path() / "movie.gif";
  std::stop_source stop;
  bool sawPartialFile = false;
  auto outcome = GIFExporter::exportGIF(
      movie, gif, GIFPreset::small,
      [&](double fraction) {
        // Two seconds at 10 frames a second make 20 frames, so this first holds at the tenth. The
        // check of stop_requested lets the look at the destination happen once, before the stop is
        // asked for.
        if (fraction >= 0.5 && !stop.stop_requested()) {
          sawPartialFile = std::filesystem::exists(gif);
          stop.request_stop();
        }
      },
      stop.get_token());
  EXPECT_FALSE(sawPartialFile) << "half a GIF had its name";
  // This also proves that the callback ran: without the stop the outcome would hold a Result, and
  // std::get would throw.
  EXPECT_EQ(std::get<GIFExportError>(outcome).kind, GIFExportError::Kind::cancelled);
  EXPECT_FALSE(std::filesystem::exists(gif));
  // Looks at the whole folder and not just the GIF's name, so a temporary file under another name
  // is found too.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path(), movie) << "left behind";
}

// A square crossing a still picture, as a screen recording mostly is.
TEST(GIFExporter, FramesAfterTheFirstHoldOnlyWhatChangedAndStillShowTheWholePicture) {
  TemporaryFolder folder;
  auto movie = folder.path() / "still.mp4";
  ProgramRun made = runProgram(
      "/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                          "color=c=0x203040:s=640x360:r=30:d=2,drawbox=x='40+t*200':y=100:w=24:h=24:c=yellow:t=fill,"
                          "drawbox=x=300:y=200:w=200:h=100:c=0xC08020:t=fill",
                          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  auto gif = folder.path() / "still.gif";
  bool namedEarly = false;
  // A long side of 640 keeps the picture at its own size. The callback remembers whether the GIF's
  // name existed at any report, the last one included.
  auto outcome = GIFExporter::exportGIF(movie, gif, GIFExporter::Options{10, 640},
                                        [&](double) { namedEarly = namedEarly || std::filesystem::exists(gif); });
  ASSERT_TRUE(std::holds_alternative<Result>(outcome)) << std::get<GIFExportError>(outcome).message();
  EXPECT_FALSE(namedEarly) << "the GIF had its name before it was whole";

  ProgramRun info = runProgram("/usr/bin/gifsicle", {"--info", gif.string()});
  ASSERT_EQ(info.status, 0) << info.err;
  // gifsicle can complain and still end with status 0, so its error output is checked as well.
  EXPECT_TRUE(info.err.empty()) << info.err;
  // "+ image #3 30x30 at 101,97 transparent 255": every frame after the first
  // is a small part of the 640×360 screen, and shows through elsewhere.
  const std::regex image(R"(\+ image #(\d+) (\d+)x(\d+)( at (\d+),(\d+))?)");
  int frames = 0, small = 0;
  for (std::sregex_iterator it(info.out.begin(), info.out.end(), image), end; it != end; ++it) {
    ++frames;
    const int n = std::stoi((*it)[1]), w = std::stoi((*it)[2]), h = std::stoi((*it)[3]);
    // The first frame must fill the screen. A later one counts as small up to 3600 pixels, 1/64 of
    // the 230400 on the screen.
    if (n == 0) EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), "640x360");
    else if (w * h <= 60 * 60) ++small;
  }
  EXPECT_EQ(frames, 20);
  // Of the 19 later frames one may be larger.
  EXPECT_GE(small, 18) << info.out;
  EXPECT_NE(info.out.find("transparent"), std::string::npos);
  // One palette for all: no frame carries a colour table of its own.
  EXPECT_NE(info.out.find("global color table"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("local color table"), std::string::npos) << info.out;

  // Put together by another decoder, the last frame is the movie's last picture.
  auto grey = [](const std::filesystem::path& file, const std::string& pick) {
    // Gives the picked picture as raw bytes, one for each pixel, so its size must be 640 * 360.
    return runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", file.string(), "-vf", pick, "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "gray", "-"})
        .out;
  };
  // Frames count from 0, so 19 is the last of 20. The backslash keeps the comma from ending the
  // filter.
  std::string fromGif = grey(gif, "select=eq(n\\,19)");
  // The movie runs at 30 pictures a second and is brought to the GIF's 10 first; otherwise number
  // 19 would be a much earlier moment.
  std::string fromMovie = grey(movie, "fps=10,select=eq(n\\,19)");
  ASSERT_EQ(fromGif.size(), 640u * 360u);
  EXPECT_LT(meanDifference(fromGif, fromMovie), 2.0);
}

// ffmpeg's PSNR, in dB over RGB, of each GIF frame against the movie's
// picture at the same time and size, converted as the exporter converts it.
double psnrAgainstSource(const std::filesystem::path& gif, const std::filesystem::path& movie, double rate, int width,
                         int height) {
  const std::string source = "fps=" + std::to_string(rate) + ":round=up,scale=" + std::to_string(width) + ":" +
                             std::to_string(height) + ":flags=area+accurate_rnd,format=bgra";
  // The psnr filter reports its result in the log at info level, so a quieter setting would leave
  // nothing to read. setpts=N/TB renumbers both streams by frame, which pairs the nth GIF frame
  // with the nth movie picture however uneven the GIF's delays are.
  ProgramRun run = runProgram("/usr/bin/ffmpeg", {"-v", "info", "-nostdin", "-i", gif.string(), "-i", movie.string(),
                                                  "-lavfi",
                                                  "[0:v]setpts=N/TB,format=rgb24[a];[1:v]" + source +
                                                      ",setpts=N/TB,format=rgb24[b];[a][b]psnr",
                                                  "-f", "null", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::smatch m;
  if (!std::regex_search(run.err, m, std::regex(R"(PSNR .* average:([0-9.]+|inf))"))) {
    // Returning 0 makes the caller's minimum fail too.
    ADD_FAILURE() << run.err;
    return 0;
  }
  // Identical pictures give "inf", which becomes a number large enough to pass any sensible
  // minimum.
  return m[1] == "inf" ? 1e9 : std::stod(m[1]);
}

// Desktop-like clips: smooth colour the first frame's palette can't hold
// exactly, and later colours it lacks altogether.
TEST(GIFExporter, StaysFaithfulToTheSourceFrames) {
  TemporaryFolder folder;
  struct Case {
    std::string name, picture;
  };
  // The fixed seed keeps the gradient the same from run to run.
  const std::string gradient =
      "gradients=s=320x240:r=30:d=2:c0=0x2050a0:c1=0xe0a040:nb_colors=2:speed=0.01:seed=7";
  for (const Case& c : {
           // A cursor and a line of "text" moving over a smooth background.
           Case{"typing", gradient + ",drawbox=x='20+t*100':y=60:w=6:h=14:c=white:t=fill,"
                                     "drawbox=x=20:y=100:w='10+t*120':h=10:c=0x102030:t=fill"},
           // Halfway, a colourful picture opens over it.
           Case{"picture",
                gradient + "[bg];testsrc2=s=160x120:r=30:d=2[fg];[bg][fg]overlay=x=120:y=80:enable='gte(t,1)'"},
       }) {
    auto movie = folder.path() / (c.name + ".mp4");
    ProgramRun made = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", c.picture, "-c:v", "libx264",
                                                     "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p",
                                                     movie.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto gif = folder.path() / (c.name + ".gif");
    // The long side of 320 equals the clip's, so nothing is scaled and the comparison measures
    // colour and frame handling.
    auto outcome = GIFExporter::exportGIF(movie, gif, GIFExporter::Options{10, 320}, nullptr);
    ASSERT_TRUE(std::holds_alternative<Result>(outcome)) << std::get<GIFExportError>(outcome).message();
    EXPECT_EQ(gifsicleInfo(gif).frames, 20) << c.name;
    // 40 dB means a mean square error of 255 * 255 / 10000, about 6.5, or roughly 2.5 levels out
    // of 255.
    EXPECT_GE(psnrAgainstSource(gif, movie, 10, 320, 240), 40) << c.name;
  }
}

}  // namespace
}  // namespace pictrove
