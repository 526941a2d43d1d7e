#pragma once
// A recording's sound as the speech recogniser reads it: 16 kHz mono 16-bit
// PCM in a WAV file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pictrove::SpeechAudio {

inline constexpr int sampleRate = 16000;

// Whether libav finds a sound track in the file; false for anything it can't
// read.
bool hasSound(const std::filesystem::path& file);

struct Extraction {
  enum class Outcome { written, noSound, failed };
  Outcome outcome = Outcome::failed;
  std::string reason;  // why it failed
};

// Decodes the first sound track of `movie`, mixed down to mono at 16 kHz,
// into a new WAV file `wav` (mode 0600, never overwriting). A file libav
// can't read, or one without sound, is `noSound`.
Extraction extract(const std::filesystem::path& movie, const std::filesystem::path& wav);

// The samples of a WAV file of 16-bit PCM mono; none when it isn't one.
std::optional<std::vector<std::int16_t>> readWav(const std::filesystem::path& wav);

}  // namespace pictrove::SpeechAudio
