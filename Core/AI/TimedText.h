#pragma once
#include <string>

namespace pictrove {

// One recognised word or phrase, in seconds from the start of the recording.
struct TimedText {
  std::string text;
  double start = 0;
  double end = 0;

  friend bool operator==(const TimedText&, const TimedText&) = default;
};

}  // namespace pictrove
