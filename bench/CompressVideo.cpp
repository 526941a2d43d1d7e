// Compresses one video to a byte target with the engine and prints what it
// did as one JSON line: the plan, the bytes written and the seconds taken.
//
//   pictrove-compress-bench <source> <target bytes> <output file>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CompressionEngine/Core/CompressionPlanner.h"
#include "CompressionEngine/Media/VideoCompressor.h"
#include "CompressionEngine/Media/VideoInspector.h"

using namespace pictrove::engine;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <source> <target bytes> <output file>\n", argv[0]);
    return 2;
  }
  std::filesystem::path output = std::filesystem::absolute(argv[3]);
  auto start = std::chrono::steady_clock::now();
  auto inspected = VideoInspector::inspect(argv[1]);
  if (auto* failure = std::get_if<EngineFailure>(&inspected)) {
    std::fprintf(stderr, "%s\n", failure->message().c_str());
    return 1;
  }
  CompressionSettings settings;
  settings.goal = SizeGoal::maximum(std::atoll(argv[2]));
  auto outcome = VideoCompressor::compress(std::get<InspectedVideo>(inspected), settings, std::nullopt,
                                           output.parent_path(), output.filename().string(), {});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (auto* failure = std::get_if<EngineFailure>(&outcome)) {
    std::fprintf(stderr, "%s\n", failure->message().c_str());
    return 1;
  }
  const CompressionResult& r = std::get<CompressionResult>(outcome);
  // The plan of the first encode, so the reference tool is given the same
  // one; the last encode's beside it.
  auto first = pictrove::engine::CompressionPlanner::plan(std::get<InspectedVideo>(inspected).info, settings);
  std::printf("{\"width\":%lld,\"height\":%lld,\"fps\":%.3f,\"videoBitrate\":%lld,\"audioBitrate\":%d,"
              "\"channels\":%d,\"bytes\":%lld,\"attempts\":%d,\"seconds\":%.3f,\"lastWidth\":%lld,"
              "\"lastHeight\":%lld,\"lastFps\":%.3f,\"lastVideoBitrate\":%lld}\n",
              (long long)first.width, (long long)first.height, first.frameRate, (long long)first.videoBitrate,
              first.audio ? first.audio->bitrate : 0, first.audio ? first.audio->channels : 0, (long long)r.bytes,
              r.attempts, seconds, (long long)r.plan.width, (long long)r.plan.height, r.plan.frameRate,
              (long long)r.plan.videoBitrate);
  return 0;
}
