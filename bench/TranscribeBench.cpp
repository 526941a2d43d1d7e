// Transcribes a recording as Copy Transcript does, from the movie to the
// words, and prints the words on one line and the time on standard error.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "App/AI/SpeechTranscriber.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pictrove-transcribe-bench MOVIE SCRATCH-FOLDER\n";
    return 2;
  }
  const std::filesystem::path scratch = argv[2];
  pictrove::SpeechTranscriber transcriber([scratch](std::error_code& error) {
    std::filesystem::create_directories(scratch, error);
    return scratch;
  });
  const auto start = std::chrono::steady_clock::now();
  const auto result = transcriber.transcribe(argv[1]);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (result.error) {
    std::cerr << result.error->message() << "\n";
    return 1;
  }
  std::string words;
  for (const auto& cue : result.cues)
    for (const auto& line : cue.lines) words += (words.empty() ? "" : " ") + line;
  std::cout << words << "\n";
  std::fprintf(stderr, "%.3f\n", seconds);
  return 0;
}
