#pragma once
// Movies made for the tests by the part writer, and ffprobe's view of them.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Recording/PartWriter.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove {

// `seconds` of moving stripes, and with `sound` a 440 Hz tone, written as
// fast as the encoder takes them.
inline void writeMovie(const std::filesystem::path& file, double seconds, int width = 320, int height = 240,
                       bool sound = true, PartWriter::Codec codec = PartWriter::Codec::h264) {
  PartWriter::Settings settings{width - width % 2, height - height % 2, 30, codec, sound};
  auto opened = PartWriter::open(file, settings);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PartWriter>>(opened)) << std::get<std::string>(opened);
  auto& writer = *std::get<std::unique_ptr<PartWriter>>(opened);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  std::vector<float> tone(1600 * 2);
  const int frames = static_cast<int>(std::lround(seconds * 30));
  for (int i = 0; i < frames; ++i) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = static_cast<std::uint8_t>(x + i * 4);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = 128;
      }
    writer.addFrame(pixels.data(), width * 4, width, height, i / 30.0);
    for (int k = 0; k < 1600; ++k)
      tone[2 * k] = tone[2 * k + 1] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440 * (i * 1600 + k) / 48000.0));
    if (sound) writer.addSamples(tone.data(), 1600, i / 30.0);
  }
  auto failure = writer.finish();
  ASSERT_FALSE(failure) << *failure;
}

// ffprobe's values, "|" between entries in ffprobe's own order, a line per stream.
inline std::string probe(const std::filesystem::path& file, const std::string& entries,
                         const std::string& streams = "") {
  std::vector<std::string> words{"-v", "error", "-show_entries", entries, "-of", "compact=p=0:nk=1"};
  if (!streams.empty()) words.insert(words.end(), {"-select_streams", streams});
  words.push_back(file.string());
  return runProgram("/usr/bin/ffprobe", words).out;
}

inline double probedNumber(const std::filesystem::path& file, const std::string& entries,
                           const std::string& streams = "") {
  std::string out = probe(file, entries, streams);
  auto equals = out.find('=');
  return std::atof(out.substr(equals == std::string::npos ? 0 : equals + 1).c_str());
}

// Whether ffmpeg decodes the whole file without a complaint.
inline bool decodesCleanly(const std::filesystem::path& file) {
  ProgramRun run = runProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", file.string(), "-f", "null", "-"});
  return run.status == 0 && run.err.empty();
}

// Presentation times of the picture packets, in seconds.
inline std::vector<double> pictureTimes(const std::filesystem::path& file) {
  std::string out = runProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                    "packet=pts_time", "-of", "csv=p=0", file.string()})
                        .out;
  std::vector<double> times;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (end > at) times.push_back(std::atof(out.substr(at, end - at).c_str()));
    at = end + 1;
  }
  std::sort(times.begin(), times.end());
  return times;
}

// The mean difference of two grey pictures of one size, 0 to 255; 255 when
// the sizes differ or there is no picture.
inline double meanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double total = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    total += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return total / double(a.size());
}

// The loudest sample of the sound track, 0 to 1, by ffmpeg's volumedetect.
inline double peakVolume(const std::filesystem::path& file) {
  ProgramRun run = runProgram("/usr/bin/ffmpeg", {"-v", "info", "-nostats", "-i", file.string(), "-map", "0:a",
                                                  "-af", "volumedetect", "-f", "null", "-"});
  auto at = run.err.find("max_volume: ");
  if (at == std::string::npos) return 0;
  double decibels = std::atof(run.err.c_str() + at + 12);
  return std::pow(10.0, decibels / 20);
}

// When the sound track's first sound begins (0 when it has sound from its
// start), by ffmpeg's silencedetect.
inline double soundStarts(const std::filesystem::path& file) {
  ProgramRun run = runProgram("/usr/bin/ffmpeg", {"-v", "info", "-nostats", "-i", file.string(), "-map", "0:a", "-af",
                                                  "silencedetect=noise=-30dB:d=0.005", "-f", "null", "-"});
  auto start = run.err.find("silence_start: ");
  if (start == std::string::npos || std::atof(run.err.c_str() + start + 15) > 0.005) return 0;
  auto end = run.err.find("silence_end: ", start);
  return end == std::string::npos ? 1e9 : std::atof(run.err.c_str() + end + 13);
}

}  // namespace pictrove
