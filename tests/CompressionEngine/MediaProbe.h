#pragma once
// ffmpeg makes the fixtures and ffprobe reads the outputs back: neither was
// written here.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Base/Json.h"
#include "tests/Support/ProgramRun.h"

namespace pictrove::engine {

inline bool makeWithFfmpeg(const std::vector<std::string>& words) {
  std::vector<std::string> all{"-v", "error", "-nostdin", "-y"};
  all.insert(all.end(), words.begin(), words.end());
  ProgramRun run = runProgram("/usr/bin/ffmpeg", all);
  if (run.status != 0) std::fprintf(stderr, "ffmpeg failed: %s\n", run.err.c_str());
  return run.status == 0;
}

// A clip made by ffmpeg once per build folder: written beside its final name
// and moved into place, so test processes running at once share it.
inline std::filesystem::path sharedFixture(const std::string& name, std::vector<std::string> words) {
  std::filesystem::path folder = PICTROVE_ENGINE_FIXTURES;
  std::filesystem::path file = folder / name;
  if (std::filesystem::exists(file)) return file;
  std::filesystem::create_directories(folder);
  std::filesystem::path part = folder / (std::to_string(::getpid()) + "." + name);
  words.push_back("-f");
  words.push_back(name.ends_with(".mov") ? "mov" : "mp4");
  words.push_back(part.string());
  if (makeWithFfmpeg(words)) std::filesystem::rename(part, file);
  return file;
}

// ffprobe's JSON for the streams and the format.
inline Json probe(const std::filesystem::path& file, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> words{"-v", "error", "-of", "json", "-show_streams", "-show_format"};
  words.insert(words.end(), extra.begin(), extra.end());
  words.push_back(file.string());
  ProgramRun run = runProgram("/usr/bin/ffprobe", words);
  return json::parse(run.out).value_or(Json::object());
}

inline Json streamOf(const Json& probed, const std::string& type) {
  for (const auto& stream : probed.value("streams", Json::array()))
    if (stream.value("codec_type", "") == type) return stream;
  return Json::object();
}

// Presentation times of the video's key frames, in seconds.
inline std::vector<double> keyFrameTimes(const std::filesystem::path& file) {
  ProgramRun run = runProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                   "packet=pts_time,flags", "-of", "csv=p=0", file.string()});
  std::vector<double> times;
  std::size_t at = 0;
  while (at < run.out.size()) {
    std::size_t end = run.out.find('\n', at);
    std::string line = run.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? run.out.size() : end + 1;
    auto comma = line.find(',');
    if (comma != std::string::npos && line.find('K', comma) != std::string::npos)
      times.push_back(std::stod(line.substr(0, comma)));
  }
  return times;
}

// The first frame as ffmpeg shows it (display matrix applied), scaled to
// w × h, as RGB bytes.
inline std::string firstFrameRgb(const std::filesystem::path& file, int w, int h) {
  ProgramRun run = runProgram("/usr/bin/ffmpeg",
                              {"-v", "error", "-nostdin", "-i", file.string(), "-frames:v", "1", "-vf",
                               "scale=" + std::to_string(w) + ":" + std::to_string(h), "-f", "rawvideo", "-pix_fmt",
                               "rgb24", "-"});
  return run.out;
}

// The top-level boxes of an MPEG-4 file in file order.
inline std::vector<std::string> topLevelBoxes(const std::filesystem::path& file) {
  std::string bytes = slurp(file);
  std::vector<std::string> boxes;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    auto byte = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(bytes[i])); };
    std::uint64_t size = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    boxes.push_back(bytes.substr(at + 4, 4));
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = size << 8 | byte(at + 8 + i);
    }
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

}  // namespace pictrove::engine
