// Records the whole X screen for a few seconds as the application would
// (MIT-SHM frames, the part writer's encoder settings, no sound) and prints
// the CPU seconds it used. bench/recording.sh runs it beside ffmpeg.
//
//   pictrove-recording-bench <file.mp4> <seconds> <width> <height>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Platform/Fake/FakeAudioSource.h"
#include "Platform/X11/X11FrameSource.h"
#include "Recording/PartRecorder.h"

using namespace pictrove;

static double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <file.mp4> <seconds> <width> <height>\n", argv[0]);
    return 2;
  }
  int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  X11FrameSource frames;
  FakeAudioSource sound;
  PartRecorder recorder(frames, sound);
  PartRecorder::Setup setup;
  setup.frames = {0, 0, width, height, 30, true};
  setup.writer = {width, height, 30, PartWriter::Codec::h264, false};
  double before = cpuSeconds();
  if (auto reason = recorder.start(setup, argv[1], [](const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); })) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
  if (auto failure = recorder.stop()) std::fprintf(stderr, "%s\n", failure->c_str());
  std::printf("%.3f\n", cpuSeconds() - before);
  return 0;
}
