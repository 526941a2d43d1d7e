#pragma once
#include <string>
#include <vector>

#include "Core/Base/Words.h"

namespace pictrove {

// One caption: when it shows, in seconds of video, and its lines in order.
struct CaptionCue {
  double start = 0;
  double end = 0;
  std::vector<std::string> lines;

  // The lines joined with single spaces.
  std::string text() const { return Words::joined(lines); }

  friend bool operator==(const CaptionCue&, const CaptionCue&) = default;
};

}  // namespace pictrove
